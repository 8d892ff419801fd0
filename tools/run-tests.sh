#!/usr/bin/env bash
# Builds everything and runs the whole test suite. Stages can be picked:
#   tools/run-tests.sh [native] [package] [sanitize] [windows] ...   (default: all of them)
# Each build is a preset of CMakePresets.json (cmake --list-presets), compiled
# with warnings as errors.
set -euo pipefail
cd "$(dirname "$0")/.."

stages=("$@")
[ ${#stages[@]} -gt 0 ] || stages=(native package sanitize windows)
jobs=$(nproc)

build_native() {
  cmake --preset native
  cmake --build --preset native -j"$jobs"
}

native() {
  build_native
  ctest --preset native -j"$jobs"
}

package() {
  # The Debian packages of the native build (stripped), then installed on
  # this machine, tried and removed again.
  build_native
  rm -f build/kvuploader_*.deb build/kvuploader-sim_*.deb
  cmake --build --preset package
  tools/check-package.sh build/kvuploader_*.deb build/kvuploader-sim_*.deb
}

sanitize() {
  # AddressSanitizer and UndefinedBehaviorSanitizer over every test, window
  # tests included, with clang. Any finding fails its test.
  cmake --preset asan
  cmake --build --preset asan -j"$jobs"
  ctest --preset asan -j"$jobs"

  # ThreadSanitizer over every test but the windows': the engine's worker,
  # the ports, and the command line's worker, progress polling and Ctrl-C
  # watcher in the real program end to end. Qt is not built for TSan, and
  # its own thread pool then reports races inside Qt, so the window tests
  # stay out of this build.
  cmake --preset tsan
  cmake --build --preset tsan -j"$jobs"
  ctest --preset tsan -j"$jobs"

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
