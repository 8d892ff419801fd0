#!/bin/sh
# Puts the release files side by side with their checksums: the Debian
# packages from build/ (cpack -G DEB there) and the Windows zip and installer
# from build-mingw/ (tools/build-windows.sh; the installer for everyone and
# the one for the user alone), into OUT (default release/),
# with SHA256SUMS over all of them, checked once written.
# Usage: tools/release.sh [OUT]
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-"$root/release"}
mkdir -p "$out"
rm -f "$out"/kvuploader* "$out/SHA256SUMS"
found=0
for file in "$root"/build/kvuploader_*.deb "$root"/build/kvuploader-sim_*.deb \
  "$root"/build-mingw/kvuploader-*-windows-x64.zip "$root"/build-mingw/kvuploader-*-windows-x64.msi \
  "$root"/build-mingw/kvuploader-*-windows-x64-per-user.msi; do
  [ -f "$file" ] || { echo "release: missing $file" >&2; exit 1; }
  cp "$file" "$out/"
  found=$((found + 1))
done
cd "$out"
rm -f SHA256SUMS
sha256sum kvuploader* >SHA256SUMS.new
mv SHA256SUMS.new SHA256SUMS
sha256sum --quiet -c SHA256SUMS
echo "release: $found files and SHA256SUMS in $out"
cat SHA256SUMS
