# kv_embed_files(TARGET NAMESPACE ns FILES a.html b.js ...): a source file
# written at build time that holds each file as a std::string_view
# (ns::k<Name>, from the file's name: index.html -> kIndexHtml), so that a
# program carries its web page in itself and changes to the files rebuild it.
set(KV_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/kv_embed_file.cmake)

function(kv_embed_files target)
  cmake_parse_arguments(ARG "" "NAMESPACE;HEADER" "FILES" ${ARGN})
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/embedded)
  set(sources)
  set(declarations)
  foreach(file ${ARG_FILES})
    get_filename_component(name ${file} NAME)
    string(REGEX REPLACE "[^A-Za-z0-9]+" ";" words ${name})
    set(symbol k)
    foreach(word ${words})
      string(SUBSTRING ${word} 0 1 first)
      string(SUBSTRING ${word} 1 -1 rest)
      string(TOUPPER ${first} first)
      string(APPEND symbol ${first}${rest})
    endforeach()
    set(source ${out_dir}/${name}.cpp)
    add_custom_command(
      OUTPUT ${source}
      COMMAND ${CMAKE_COMMAND} -DINPUT=${CMAKE_CURRENT_SOURCE_DIR}/${file} -DOUTPUT=${source}
              -DSYMBOL=${symbol} -DNAMESPACE=${ARG_NAMESPACE} -P ${KV_EMBED_SCRIPT}
      DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${file} ${KV_EMBED_SCRIPT}
      COMMENT "Embedding ${file}")
    list(APPEND sources ${source})
    string(APPEND declarations "extern const std::string_view ${symbol};\n")
  endforeach()
  file(WRITE ${out_dir}/${ARG_HEADER}.tmp
       "#pragma once\n// Written by the build from the files beside the sources.\n"
       "#include <string_view>\nnamespace ${ARG_NAMESPACE} {\n${declarations}}\n")
  configure_file(${out_dir}/${ARG_HEADER}.tmp ${out_dir}/${ARG_HEADER} COPYONLY)
  target_sources(${target} PRIVATE ${sources})
  target_include_directories(${target} PRIVATE ${out_dir})
endfunction()
