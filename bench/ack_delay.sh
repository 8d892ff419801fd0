#!/usr/bin/env bash
# What a USB adapter's latency timer costs an update: kvuploader-cli against
# kvsim holding every reply 0, 1, 4 and 16 ms (--ack-delay-us), one image,
# the median of a few runs each. Prints the Markdown table of
# docs/performance.md. Needs a build with kvsim and kvuploader-cli (BUILD,
# default build/) and srecord.
# Usage: bench/ack_delay.sh [RECORDS] [RUNS]   (default 512 data records, 3 runs)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-"$root/build"}
records=${1:-512}
runs=${2:-3}
# shellcheck source=../tools/kvsim-lib.sh
. "$root/tools/kvsim-lib.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/kv-ackdelay.XXXXXX")
trap 'kvsim_stop; rm -rf "$work"' EXIT
cd "$work"
srec_cat -generate 0 $((records * 32)) -repeat-string "KVuploader ack delay " \
  -header "ack delay" -execution-start-address 0 -o image.mot -Motorola -obs=32
lines=$(wc -l <image.mot)
bytes=$(wc -c <image.mot)

echo "Image: $lines lines, $bytes bytes; median of $runs runs."
echo
echo "| ack delay | update time | added by the delay | added per line | against 0 ms |"
echo "|---|---|---|---|---|"
base=
for delay_ms in 0 1 4 16; do
  times=()
  for _ in $(seq "$runs"); do
    kvsim_start "$build/sim/kvsim" "$work/COM1" "$work/kvsim.out" --exit-after-reset \
      --ack-delay-us $((delay_ms * 1000))
    start=${EPOCHREALTIME/./}
    KVUPLOADER_PORTS="$work" "$build/cli/kvuploader-cli" --quiet --no-record --port COM1 \
      --log "$work/log.txt" image.mot >/dev/null
    times+=($((${EPOCHREALTIME/./} - start)))
    kvsim_stop
  done
  median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p")
  base=${base:-$median}
  awk -v d="$delay_ms" -v us="$median" -v base="$base" -v n="$lines" 'BEGIN {
    printf "| %d ms | %.2f s | %.2f s | %.2f ms | x%.2f |\n", d, us / 1e6, (us - base) / 1e6,
      (us - base) / 1e3 / n, us / base }'
done
