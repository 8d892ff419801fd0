# The version written once (project() in the top CMakeLists.txt), handed to the
# programs as the header generated/kv_version.h of the build folder: link
# kv_version to get it on the include path.
set(KV_COPYRIGHT_YEARS 2026)
# The date of this version's release: the AppStream releases and the Debian
# changelog.
set(KV_RELEASE_DATE 2026-12-15)
# Where users find the project: packages, AppStream, the installer.
set(KV_HOMEPAGE https://kvuploader.org/)

set(kv_parts)
foreach(part MAJOR MINOR PATCH TWEAK)
  set(n "${PROJECT_VERSION_${part}}")
  if(n STREQUAL "")
    set(n 0)
  endif()
  list(APPEND kv_parts ${n})
endforeach()
list(JOIN kv_parts "." KV_VERSION_QUAD)
list(JOIN kv_parts "," KV_VERSION_COMMAS)

set(KV_GENERATED_DIR ${PROJECT_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/kv_version.h.in ${KV_GENERATED_DIR}/kv_version.h @ONLY)
add_library(kv_version INTERFACE)
target_include_directories(kv_version INTERFACE ${KV_GENERATED_DIR})
configure_file(${CMAKE_CURRENT_LIST_DIR}/kv_version_info.rc.in ${KV_GENERATED_DIR}/kv_version_info.rc COPYONLY)
