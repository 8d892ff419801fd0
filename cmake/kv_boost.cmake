# Boost's headers (Asio and Beast, header only) for the dashboard's HTTP server.
# A cross build cannot add the host's /usr/include (its C library headers would
# come before MinGW's own), so it gets a folder that holds only a link to the
# host's boost/ headers, which are written for Windows as well.
if(TARGET kv_boost_headers)
  return()
endif()
add_library(kv_boost_headers INTERFACE)
if(CMAKE_CROSSCOMPILING)
  set(KV_HOST_BOOST_INCLUDE /usr/include CACHE PATH "The folder that holds the host's boost/ headers")
  find_path(KV_BOOST_INCLUDE boost/beast.hpp PATHS ${KV_HOST_BOOST_INCLUDE} NO_DEFAULT_PATH
            NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  set(kv_boost_link_dir ${CMAKE_BINARY_DIR}/host-boost)
  file(MAKE_DIRECTORY ${kv_boost_link_dir})
  if(NOT EXISTS ${kv_boost_link_dir}/boost)
    file(CREATE_LINK ${KV_BOOST_INCLUDE}/boost ${kv_boost_link_dir}/boost SYMBOLIC)
  endif()
  target_include_directories(kv_boost_headers SYSTEM INTERFACE ${kv_boost_link_dir})
else()
  find_path(KV_BOOST_INCLUDE boost/beast.hpp REQUIRED)
  target_include_directories(kv_boost_headers SYSTEM INTERFACE ${KV_BOOST_INCLUDE})
endif()
# Asio alone, without the compiled Boost.System, and no deprecated names.
target_compile_definitions(kv_boost_headers INTERFACE BOOST_ASIO_NO_DEPRECATED
                                                      BOOST_BEAST_USE_STD_STRING_VIEW)
if(WIN32)
  target_compile_definitions(kv_boost_headers INTERFACE _WIN32_WINNT=0x0A00 WIN32_LEAN_AND_MEAN)
  target_link_libraries(kv_boost_headers INTERFACE ws2_32 mswsock)
endif()
