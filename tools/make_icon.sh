#!/bin/sh
# Draws the program's icon (a blue tile with an upward arrow onto a yellow
# flash bar) and writes what the builds use:
#   app/res/icons/kvuploader-16.png, -32.png, -48.png   Qt resources (all platforms)
#   app/res/icons/kvuploader-256.png   with the others, the desktop's icon theme (Linux install)
#   app/res/kvuploader.ico   48, 32 and 16 px at 4, 8 and 24 bits per pixel (Windows)
# Needs ImageMagick's `convert` and a C++ compiler. Run from anywhere:
#   tools/make_icon.sh
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# draw SCALE OUT: the drawing on a 192 px grid, SCALE times as large.
draw() {
  s=$1
  convert -size "$((192 * s))x$((192 * s))" xc:none \
    -fill '#0b3a8f' -draw "roundrectangle $((6 * s)),$((6 * s)) $((185 * s)),$((185 * s)) $((30 * s)),$((30 * s))" \
    -fill '#ffd400' -draw "roundrectangle $((34 * s)),$((142 * s)) $((157 * s)),$((168 * s)) $((6 * s)),$((6 * s))" \
    -fill white -draw "polygon $((96 * s)),$((22 * s)) $((158 * s)),$((86 * s)) $((120 * s)),$((86 * s)) $((120 * s)),$((126 * s)) $((72 * s)),$((126 * s)) $((72 * s)),$((86 * s)) $((34 * s)),$((86 * s))" \
    "$2"
}

# One large drawing, scaled down, so that every size gets smooth edges; the
# 256 px icon is scaled down from a drawing larger still.
draw 1 "$tmp/master.png"
draw 4 "$tmp/master-large.png"

# No time stamps or other chunks: the same drawing gives the same bytes.
shrink() {
  convert "$1" -filter Lanczos -resize "$2x$2" \
    -strip -define png:exclude-chunks=date,time "PNG32:$root/app/res/icons/kvuploader-$2.png"
}
shrink "$tmp/master-large.png" 256
for size in 48 32 16; do
  shrink "$tmp/master.png" "$size"
  convert "$root/app/res/icons/kvuploader-$size.png" -depth 8 "rgba:$tmp/$size.rgba"
done

c++ -std=c++20 -O2 -o "$tmp/make_ico" "$root/tools/make_ico.cpp"
"$tmp/make_ico" "$root/app/res/kvuploader.ico" \
  "48=$tmp/48.rgba" "32=$tmp/32.rgba" "16=$tmp/16.rgba"

identify "$root/app/res/kvuploader.ico"
