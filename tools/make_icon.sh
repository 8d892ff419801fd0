#!/bin/sh
# Renders the program's icon, app/res/kvuploader.svg (a blue tile with an upward
# arrow onto a yellow flash bar), into what the builds use:
#   app/res/icons/kvuploader-N.png, N = 16 24 32 48 64 128 256
#       16, 32 and 48 are Qt resources (all platforms); all of them, with the
#       SVG, go to the desktop's icon theme (Linux install)
#   app/res/kvuploader.ico   icon 128 of the window: 48, 32 and 16 px at 4, 8 and
#       24 bits per pixel
#   app/res/kvuploader-file.ico   the executables' own icon, as Explorer, the Start
#       menu and the installer show it: 16 to 256 px at 32 bits per pixel
# Needs rsvg-convert (librsvg2-bin), ImageMagick's `convert` and a C++ compiler.
# Run from anywhere:
#   tools/make_icon.sh
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# No time stamps or other chunks: the same drawing gives the same bytes.
for size in 16 24 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" "$root/app/res/kvuploader.svg" -o "$tmp/$size.png"
  convert "$tmp/$size.png" -strip -define png:exclude-chunks=date,time \
    "PNG32:$root/app/res/icons/kvuploader-$size.png"
done

for size in 48 32 16; do
  convert "$root/app/res/icons/kvuploader-$size.png" -depth 8 "rgba:$tmp/$size.rgba"
done
c++ -std=c++20 -O2 -o "$tmp/make_ico" "$root/tools/make_ico.cpp"
"$tmp/make_ico" "$root/app/res/kvuploader.ico" \
  "48=$tmp/48.rgba" "32=$tmp/32.rgba" "16=$tmp/16.rgba"

# ImageMagick writes each image at 32 bits, the 256 px one as PNG, as Windows
# Vista and later read it.
set --
for size in 16 24 32 48 64 128 256; do
  set -- "$@" "$root/app/res/icons/kvuploader-$size.png"
done
convert "$@" "$root/app/res/kvuploader-file.ico"

identify "$root/app/res/kvuploader.ico" "$root/app/res/kvuploader-file.ico"
