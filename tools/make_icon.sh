#!/bin/sh
# Draws the program's icon (a blue tile with an upward arrow onto a yellow
# flash bar) and writes what the builds use:
#   res/icons/kvuploader-16.png, -32.png, -48.png   Qt resources (all platforms)
#   res/kvuploader.ico   48, 32 and 16 px at 4, 8 and 24 bits per pixel (Windows)
# Needs ImageMagick's `convert` and a C++ compiler. Run from anywhere:
#   tools/make_icon.sh
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# One large drawing, scaled down, so that every size gets smooth edges.
convert -size 192x192 xc:none \
  -fill '#0b3a8f' -draw 'roundrectangle 6,6 185,185 30,30' \
  -fill '#ffd400' -draw 'roundrectangle 34,142 157,168 6,6' \
  -fill white -draw 'polygon 96,22 158,86 120,86 120,126 72,126 72,86 34,86' \
  "$tmp/master.png"

# No time stamps or other chunks: the same drawing gives the same bytes.
for size in 48 32 16; do
  convert "$tmp/master.png" -filter Lanczos -resize "${size}x${size}" \
    -strip -define png:exclude-chunks=date,time "PNG32:$root/res/icons/kvuploader-$size.png"
  convert "$root/res/icons/kvuploader-$size.png" -depth 8 "rgba:$tmp/$size.rgba"
done

c++ -std=c++20 -O2 -o "$tmp/make_ico" "$root/tools/make_ico.cpp"
"$tmp/make_ico" "$root/res/kvuploader.ico" \
  "48=$tmp/48.rgba" "32=$tmp/32.rgba" "16=$tmp/16.rgba"

identify "$root/res/kvuploader.ico"
