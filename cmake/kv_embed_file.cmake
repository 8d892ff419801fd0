# cmake -DINPUT=file -DOUTPUT=file.cpp -DSYMBOL=kName -DNAMESPACE=ns -P kv_embed_file.cmake
get_filename_component(NAME ${INPUT} NAME)
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
string(REGEX REPLACE "(('\\\\x[0-9a-f][0-9a-f]',){16})" "\\1\n" bytes "${bytes}")
file(WRITE ${OUTPUT}
     "// Written by the build from ${NAME}; edit that file instead.\n"
     "#include <string_view>\n"
     "namespace ${NAMESPACE} {\n"
     "namespace {\nconst char kBytes[] = {\n${bytes}'\\0'};\n}\n"
     "extern const std::string_view ${SYMBOL};\n"
     "const std::string_view ${SYMBOL}(kBytes, ${size});\n"
     "}\n")
