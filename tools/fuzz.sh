#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer + UndefinedBehaviorSanitizer)
# and runs each for SECONDS (default 60) on a working copy of its seed corpus:
#   tools/fuzz.sh [SECONDS] [TARGET...]
# New inputs stay in build-fuzz/corpus/<target>/; a crash leaves its input in
# build-fuzz/artifacts/ and fails the run. The executions of each target and
# their sum are printed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
build=build-fuzz
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(fuzz_reply_exchange fuzz_verdict_wait fuzz_mot_file fuzz_srecord fuzz_image_check)
fi

cmake --preset fuzz >/dev/null
cmake --build "$build" -j2 --target "${targets[@]}"

dictionary() {
  case "$1" in
    fuzz_reply_exchange | fuzz_verdict_wait) echo fuzz/device.dict ;;
    *) echo fuzz/srecord.dict ;;
  esac
}

# Recoverable UBSan checks would only print: make every finding stop the run.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

total=0
summary=()
mkdir -p "$build/artifacts"
for target in "${targets[@]}"; do
  work="$build/corpus/$target"
  log="$build/$target.log"
  mkdir -p "$work"
  echo "=== $target: $seconds s"
  if ! "$build/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 \
    -dict="$(dictionary "$target")" -artifact_prefix="$build/artifacts/$target-" \
    "$work" "fuzz/corpus/$target" >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "$target FAILED; its log: $log" >&2
    exit 1
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  total=$((total + runs))
  summary+=("$(printf '%-22s %12d executions  %8d/s' "$target" "$runs" "$rate")")
done
printf '%s\n' "${summary[@]}"
printf '%-22s %12d executions\n' "all" "$total"
