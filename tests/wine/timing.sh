#!/usr/bin/env bash
# Update time of the Windows command line under Wine beside the native one, in
# the same run: each program updates kvsim (paced at 115200 baud) with the same
# image, in turns, ROUNDS times; the least time of each is printed with its
# ratio to the native one.
#
# Usage: tests/wine/timing.sh NATIVE_BUILD IMAGE EXE...
#   e.g. tests/wine/timing.sh build samples/sample.mot build-mingw/cli/kvuploader-cli.exe
set -euo pipefail

native=$(cd "$1" && pwd)
image=$(realpath "$2")
shift 2
exes=()
for exe in "$@"; do exes+=("$(realpath "$exe")"); done
rounds=${ROUNDS:-3}

wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
work=$(mktemp -d "${TMPDIR:-/tmp}/kv-wine-timing.XXXXXX")
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
sim=""
cleanup() {
  [ -z "$sim" ] || kill "$sim" 2>/dev/null || true
  "$wineserver" -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
timeout 120 "$wine" wineboot -i </dev/null >/dev/null 2>&1
"$wineserver" -w
cd "$work"

# run_one PROGRAM...: one update of a fresh kvsim behind COM9; prints seconds.
run_one() {
  rm -f sim.out
  "$native/sim/kvsim" --baud 115200 --exit-after-reset --link "$WINEPREFIX/dosdevices/com9" \
    >sim.out 2>sim.err &
  sim=$!
  for _ in $(seq 50); do [ -s sim.out ] && break; sleep 0.1; done
  local port=$(head -1 sim.out) begin end
  [ "$1" = native ] && set -- "$native/cli/kvuploader-cli" --port "$port" || set -- "$wine" "$1" --port COM9
  begin=${EPOCHREALTIME/./}
  "$@" --quiet --log run.log "$image" </dev/null >/dev/null 2>&1 || echo "failed: $*" >&2
  end=${EPOCHREALTIME/./}
  wait "$sim" 2>/dev/null || true
  sim=""
  echo $(((end - begin) / 1000))
}

declare -A best
programs=(native "${exes[@]}")
for ((r = 0; r < rounds; r++)); do
  for program in "${programs[@]}"; do
    ms=$(run_one "$program")
    echo "round $((r + 1)) $(basename "$(dirname "$(dirname "$program")")")/$(basename "$program"): $ms ms"
    if [ -z "${best[$program]:-}" ] || [ "$ms" -lt "${best[$program]}" ]; then best[$program]=$ms; fi
  done
done
for program in "${programs[@]}"; do
  echo "least $program: ${best[$program]} ms, ratio $(awk -v a="${best[$program]}" -v b="${best[native]}" 'BEGIN { printf "%.3f", a / b }')"
done
