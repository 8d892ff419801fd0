#!/usr/bin/env bash
# Builds everything and runs the whole test suite. Stages can be picked:
#   tools/run-tests.sh [native] [package] [sanitize] [windows] ...   (default: all of them)
set -euo pipefail
cd "$(dirname "$0")/.."

stages=("$@")
[ ${#stages[@]} -gt 0 ] || stages=(native package sanitize windows)
jobs=$(nproc)

build_native() {
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build build -j"$jobs"
}

native() {
  build_native
  ctest --test-dir build --output-on-failure -j"$jobs"
}

package() {
  # The Debian packages of the native build (stripped), then installed on
  # this machine, tried and removed again.
  build_native
  rm -f build/kvuploader_*.deb build/kvuploader-sim_*.deb
  (cd build && cpack -G DEB)
  tools/check-package.sh build/kvuploader_*.deb build/kvuploader-sim_*.deb
}

sanitize() {
  # AddressSanitizer and UndefinedBehaviorSanitizer over every test, window
  # tests included, with clang. Any finding fails its test.
  CC=clang CXX=clang++ cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DKV_BUILD_GUI=ON \
    -DKV_BUILD_BENCH=OFF -DKV_SANITIZE=address,undefined
  cmake --build build-asan -j"$jobs"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ctest --test-dir build-asan --output-on-failure -j"$jobs" -LE slow

  # ThreadSanitizer over every test but the windows': the engine's worker,
  # the ports, and the command line's worker, progress polling and Ctrl-C
  # watcher in the real program end to end. Qt is not built for TSan, and
  # its own thread pool then reports races inside Qt, so the window tests
  # stay out of this build.
  CC=clang CXX=clang++ cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DKV_BUILD_GUI=OFF \
    -DKV_BUILD_BENCH=OFF -DKV_SANITIZE=thread
  cmake --build build-tsan -j"$jobs"
  TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
    ctest --test-dir build-tsan --output-on-failure -j"$jobs" -LE slow

  # Every fuzz target for a short while (tools/fuzz.sh for longer runs).
  tools/fuzz.sh "${FUZZ_SECONDS:-20}"
}

windows() {
  # The cross build, then its programs under Wine against the simulator.
  tools/build-windows.sh
  JOBS="$jobs" tests/wine/run.sh
}

for stage in "${stages[@]}"; do
  echo "=== $stage"
  started=$SECONDS
  "$stage"
  echo "=== $stage took $((SECONDS - started)) s"
done
echo "=== all stages passed: ${stages[*]}"
