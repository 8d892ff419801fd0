#!/usr/bin/env bash
# Updates the simulated device with the bundled sample image, as a user would
# update a real one: installs what is missing, builds the command-line updater
# and the simulator, maps the simulator as COM1, runs the update with its
# progress bar, and checks that the device's flash now holds the image.
# Usage: tools/demo.sh [IMAGE.mot]   (default: samples/sample.mot)
set -euo pipefail
cd "$(dirname "$0")/.."

image=${1:-samples/sample.mot}
build=build-demo

say() { printf '\n== %s\n' "$*"; }

say "Installing what is missing (compiler, CMake, srecord)"
tools/install-deps.sh base

say "Building kvuploader-cli and kvsim (Release) in $build/"
cmake --preset demo >/dev/null
cmake --build --preset demo -j"$(nproc)"

work=$(mktemp -d)
. tools/kvsim-lib.sh
cleanup() {
  kvsim_stop
  rm -rf "$work"
}
trap cleanup EXIT

say "Starting the simulated device as COM1 (115200 baud, paced like a real line)"
kvsim_start "$build/sim/kvsim" "$work/COM1" "$work/kvsim.out" \
  --baud 115200 --out "$work/flashed.mot"
echo "COM1 -> $(head -n1 "$work/kvsim.out")"

say "Updating COM1 with $image ($(wc -l <"$image") lines)"
echo "\$ KVUPLOADER_PORTS=$work kvuploader-cli --port COM1 $image"
status=0
TIMEFORMAT=$'\nkvuploader-cli took %R s; its CPU time: %U s user + %S s system'
time KVUPLOADER_PORTS="$work" "$build/cli/kvuploader-cli" --port COM1 "$image" || status=$?
if [ "$status" -ne 0 ]; then
  echo "demo: the update failed with exit status $status" >&2
  exit "$status"
fi

say "Comparing the device's flash with $image"
for _ in $(seq 40); do
  [ -s "$work/flashed.mot" ] && break
  sleep 0.05
done
if ! srec_cmp "$image" "$work/flashed.mot"; then
  echo "demo: the flashed image differs from $image" >&2
  exit 1
fi
echo "The device's flash holds exactly the data of $image. Demo passed."
