#!/bin/sh
# Writes a picture of kvuploader-cli's station with four slots, as a terminal
# shows it: station-running.png. The command runs in a tmux window; its pane
# is captured as text and drawn with a Japanese-capable monospace font.
#
#   tools/station-screenshot.sh [BUILD_DIR [OUT_DIR]]   (defaults: build, docs/screenshots)
#
# Needs tmux and ImageMagick (convert) with the IPAGothic font. COM1 is paced
# as a real line; COM2 answers line 30 with ERROR; COM3 hangs up at line 300
# and is tried again once it answers; COM4 passes and stays seated. A slot is
# held after one FAIL (--max-fails 1), so COM2 shows its FAIL and then holds.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
session=kvstation-$$
# shellcheck source=tools/pane-render.sh
. "$root/tools/pane-render.sh"
screenshot_begin "$@"

mkdir -p "$work/ports" "$work/logs" "$work/state"
for n in 1 2 3 4; do
  case $n in
    1) fault="--baud 115200" ;;
    2) fault="--error-at 30" ;;
    3) fault="--hangup-at 300" ;;
    *) fault= ;;
  esac
  # shellcheck disable=SC2086
  kvsim_start "$build/sim/kvsim" "$work/ports/COM$n" "$work/kvsim$n.out" $fault
  pids="$pids $kvsim_pid"
done
cp "$root/samples/sample.mot" "$work/firmware.mot"

pane_start 150 16 \
  "$build/cli/kvuploader-cli --station --port COM1 --port COM2 --port COM3 --port COM4 --retry 1 --max-fails 1 --log-dir logs firmware.mot" \
  "XDG_STATE_HOME=$work/state"

sleep 12
render "$out/station-running.png"
tmux send-keys -t "$session" q
echo "wrote $out/station-running.png"
