#!/bin/sh
# Cross-builds the Windows programs with MinGW-w64 into build-mingw/ (or the
# folder given as $1): kvuploader-cli.exe, the engine, the Win32 port layer and
# the command line, linked statically. The Qt window program, the tests and the
# benchmarks are left out: they need Linux-side packages that have no MinGW
# counterpart here (the window program is built on Windows, against Qt 6 there).
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build-mingw"}
jobs=${JOBS:-2}

cmake -S "$root" -B "$build" \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release \
  -DKV_BUILD_TESTS=OFF -DKV_BUILD_GUI=OFF -DKV_BUILD_BENCH=OFF
cmake --build "$build" -j "$jobs"

# Only DLLs that every Windows has: the compiler's runtime must be inside.
exe="$build/cli/kvuploader-cli.exe"
dlls=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | sort -u)
echo "$exe imports:" $dlls
if echo "$dlls" | grep -qiE 'libstdc|libgcc|winpthread|libssp'; then
  echo "error: $exe needs the MinGW runtime DLLs; it must be linked statically" >&2
  exit 1
fi
