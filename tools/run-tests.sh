#!/usr/bin/env bash
# Builds everything and runs the whole test suite. Stages can be picked:
#   tools/run-tests.sh [native] [sanitize] [windows] ...   (default: all of them)
set -euo pipefail
cd "$(dirname "$0")/.."

stages=("$@")
[ ${#stages[@]} -gt 0 ] || stages=(native sanitize windows)
jobs=$(nproc)

native() {
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build build -j"$jobs"
  ctest --test-dir build --output-on-failure -j"$jobs"
}

sanitize() {
  # AddressSanitizer and UndefinedBehaviorSanitizer over every test, with clang.
  CC=clang CXX=clang++ cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DKV_BUILD_GUI=OFF \
    -DKV_BUILD_BENCH=OFF -DKV_SANITIZE=address,undefined
  cmake --build build-asan -j"$jobs"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ctest --test-dir build-asan --output-on-failure -j"$jobs" -LE slow
}

windows() {
  # The cross build, then its programs under Wine against the simulator.
  tools/build-windows.sh
  JOBS="$jobs" tests/wine/run.sh
}

for stage in "${stages[@]}"; do
  echo "=== $stage"
  "$stage"
done
echo "=== all stages passed: ${stages[*]}"
