#!/bin/sh
# Writes pictures of kvuploader-cli updating four simulated devices at once,
# as a terminal shows it: batch-running.png during the transfer and
# batch-summary.png at the end. The command runs in a tmux window; its pane
# is captured as text and drawn with a Japanese-capable monospace font.
#
#   tools/batch-screenshot.sh [BUILD_DIR [OUT_DIR]]   (defaults: build, docs/screenshots)
#
# Needs tmux and ImageMagick (convert) with the IPAGothic font, fixed-width as a
# terminal is (fonts-ipafont-gothic). COM2 answers line 30 with ERROR; COM3
# hangs up at line 2500.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
session=kvbatch-$$
# shellcheck source=tools/pane-render.sh
. "$root/tools/pane-render.sh"
screenshot_begin "$@"

mkdir -p "$work/ports" "$work/logs"
for n in 1 2 3 4; do
  case $n in
    2) fault="--error-at 30" ;;
    3) fault="--hangup-at 2500" ;;
    *) fault= ;;
  esac
  # shellcheck disable=SC2086
  kvsim_start "$build/sim/kvsim" "$work/ports/COM$n" "$work/kvsim$n.out" --baud 115200 \
    --out "$work/flashed$n.mot" $fault
  pids="$pids $kvsim_pid"
done
cp "$root/samples/sample.mot" "$work/firmware.mot"

pane_start 124 20 \
  "$build/cli/kvuploader-cli --port COM1 --port COM2 --port COM3 --port COM4 --log-dir logs firmware.mot"

sleep 8
render "$out/batch-running.png"
# Until the shell's prompt is back.
tries=0
until tmux capture-pane -p -t "$session" | grep -q "ports not updated\|ports updated"; do
  tries=$((tries + 1))
  [ "$tries" -lt 240 ] || break
  sleep 0.5
done
tmux send-keys -t "$session" 'echo "exit status $?"' Enter
sleep 0.5
render "$out/batch-summary.png"
echo "wrote $out/batch-running.png and $out/batch-summary.png"
