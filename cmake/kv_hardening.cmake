# Hardening of the Linux programs, as Debian builds its packages: fortified
# libc calls, stack protector, position-independent executables, and the
# dynamic linker's tables read-only after start-up (full RELRO, bind-now).
# Left out under the sanitizers and fuzzers, which bring their own checks.
option(KV_HARDEN "Build with Debian's hardening flags" ON)
if(NOT KV_HARDEN OR WIN32 OR KV_SANITIZE OR KV_BUILD_FUZZ)
  return()
endif()

include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
# Fortification needs the optimiser; a Debug build would only warn about it.
add_compile_options(-fstack-protector-strong
                    $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-D_FORTIFY_SOURCE=2>)
add_link_options(-Wl,-z,relro -Wl,-z,now)
