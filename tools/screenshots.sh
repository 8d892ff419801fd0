#!/bin/sh
# Writes pictures of kvuploader's windows: main.png, main-list.png (its port
# list open), main-devices.png (the list at the serial devices), main-waiting.png, about.png,
# progress.png, result.png and the boxes image-refused.png, image-question.png,
# update-failure.png, log-no-viewer.png and update-error.png, under Xvfb, with the
# simulated device mapped to COM1.
#
#   tools/screenshots.sh [BUILD_DIR [OUT_DIR]]     (defaults: build, docs/screenshots)
#
# Builds nothing: BUILD_DIR must hold tests/app/kvuploader_screenshots (and
# sim/kvsim for a real update over a pseudo-terminal; without it a scripted
# device stands in). Needs xvfb-run. A window manager (openbox, else xfwm4,
# metacity or twm) is started too when one is installed: the pictures then show
# each window with its frame.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
out=${2:-$root/docs/screenshots}
shooter=$build/tests/app/kvuploader_screenshots
sim=$build/sim/kvsim

if [ ! -x "$shooter" ]; then
  echo "missing $shooter; build it first: cmake --build $build --target kvuploader_screenshots" >&2
  exit 1
fi
mkdir -p "$out"
out=$(cd "$out" && pwd)

work=$(mktemp -d)
. "$root/tools/kvsim-lib.sh"
cleanup() {
  kvsim_stop
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

port_args=
if [ -x "$sim" ]; then
  mkdir -p "$work/ports"
  # A little processing time per line keeps the progress window up long
  # enough to be photographed mid-transfer.
  kvsim_start "$sim" "$work/ports/COM1" "$work/kvsim.out" --line-latency-us 3000 || exit 1
  export KVUPLOADER_PORTS="$work/ports"
  port_args="--port COM1"
  echo "device: kvsim on $(head -n 1 "$work/kvsim.out") as COM1"
else
  echo "device: no $sim; a scripted device stands in"
fi

wm=
for candidate in openbox xfwm4 metacity twm; do
  if command -v "$candidate" >/dev/null 2>&1; then
    wm=$candidate
    break
  fi
done
[ -n "$wm" ] || echo "no window manager (install openbox): the pictures have no frames" >&2

# The log goes to the working directory: keep it out of the tree.
cd "$work"
# shellcheck disable=SC2016,SC2086  # the inner script expands its own; port_args: two words or none
xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" sh -c '
  wm=$1; shift
  if [ -n "$wm" ]; then "$wm" >/dev/null 2>&1 & sleep 1; set -- "$@" --framed; fi
  QT_QPA_PLATFORM=xcb "$@"
' sh "$wm" "$shooter" "$out" $port_args

# The port list open at the serial devices of a made-up bench of USB adapters.
devices_shooter=$build/tests/app/kvuploader_device_screenshot
if [ -x "$devices_shooter" ]; then
  xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" env QT_QPA_PLATFORM=xcb "$devices_shooter" "$out"
fi
