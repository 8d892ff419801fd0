#!/bin/sh
# Cross-builds the Windows programs with MinGW-w64 into build-mingw/ (or the
# folder given as $1). The Qt window program, the tests and the benchmarks are
# left out: they need Linux-side packages that have no MinGW counterpart here.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build-mingw"}
jobs=${JOBS:-2}

cmake -S "$root" -B "$build" \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release \
  -DKV_BUILD_TESTS=OFF -DKV_BUILD_GUI=OFF -DKV_BUILD_BENCH=OFF
cmake --build "$build" -j "$jobs"

echo "Windows build in $build:"
find "$build" -name CMakeFiles -prune -o \( -name '*.exe' -o -name '*.a' \) -print | sort
