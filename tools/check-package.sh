#!/usr/bin/env bash
# Tries the built Debian packages as a user would: lintian (no errors, no
# hardening tags), apt-get install, the installed programs on their own (no
# build tree on their library path, the window program starts), the menu
# entry, the file type of firmware images and the man pages, an update of the
# installed kvsim with the installed kvuploader-cli, and apt-get purge. Needs
# root (or sudo), lintian and srecord's srec_cmp.
# Usage: tools/check-package.sh build/kvuploader_<version>_<arch>.deb \
#          build/kvuploader-sim_<version>_<arch>.deb
set -euo pipefail
cd "$(dirname "$0")/.."
deb=$(realpath "$1")
sim_deb=$(realpath "$2")
image=samples/sample.mot
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

fail() {
  echo "check-package: $*" >&2
  exit 1
}
for package in "$deb" "$sim_deb"; do
  echo "--- $(basename "$package"): $(du -k "$package" | cut -f1) KiB"
  dpkg-deb --field "$package" Package Version Maintainer Depends Recommends Suggests
  # Errors fail the check, and so does any hardening tag, whatever its level.
  status=0
  tags=$(lintian --fail-on error --display-level '>=info' "$package" 2>&1) || status=$?
  [ -z "$tags" ] || echo "$tags"
  ! grep -q 'hardening-' <<<"$tags" || fail "$(basename "$package") lacks hardening"
  [ "$status" -eq 0 ] || fail "lintian finds errors in $(basename "$package")"
done
! dpkg-deb --contents "$deb" | grep -q kvsim || fail "the simulator is in $(basename "$deb")"

work=$(mktemp -d)
. tools/kvsim-lib.sh
cleanup() {
  kvsim_stop
  rm -rf "$work"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get purge -y -q kvuploader kvuploader-sim >/dev/null ||
    true
}
trap cleanup EXIT
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "$deb" "$sim_deb"
for program in kvuploader kvuploader-cli kvsim; do
  path=/usr/bin/$program
  [ -x "$path" ] || fail "$path missing"
  # No run path into the build tree, and every library found on the system.
  ! readelf -d "$path" | grep -Eq 'RPATH|RUNPATH' || fail "$path has a run path"
  ! ldd "$path" | grep -q 'not found' || fail "$path lacks a library: $(ldd "$path")"
done
version=$(/usr/bin/kvuploader-cli --version)
echo "$version"
[ "$(head -1 <<<"$version")" = "kvuploader-cli $(dpkg-deb --field "$deb" Version)" ] ||
  fail "wrong version"
[[ "$(tail -1 <<<"$version")" == *"MIT License"* ]] || fail "--version does not name the licence"
for page in kvuploader kvuploader-cli kvsim; do
  man -w "$page" >/dev/null || fail "no man page for $page"
done
# The menu entry, and firmware images opened with the window program: the
# desktop's own databases, as the packages' triggers rebuilt them.
desktop=/usr/share/applications/org.kvuploader.KVuploader.desktop
[ -f "$desktop" ] || fail "no menu entry"
[ -f /usr/share/mime/application/x-motorola-srecord.xml ] || fail "the file type is unknown"
grep -q '^application/x-motorola-srecord=.*org.kvuploader.KVuploader.desktop' \
  /usr/share/applications/mimeinfo.cache || fail "images do not open with the window program"
[ -f /usr/share/icons/hicolor/scalable/apps/kvuploader.svg ] || fail "no scalable icon"

# The window program comes up and stays up (it runs until its window closes).
status=0
(cd "$work" && QT_QPA_PLATFORM=offscreen timeout 3 /usr/bin/kvuploader) || status=$?
[ "$status" -eq 124 ] || fail "kvuploader ended at start with status $status"

# An update of the installed simulated device with the installed updater.
kvsim_start /usr/bin/kvsim "$work/COM1" "$work/kvsim.out" \
  --out "$work/flashed.mot" --exit-after-reset
# Its record goes to the scratch folder too, and must hold the update.
XDG_STATE_HOME="$work/state" KVUPLOADER_PORTS="$work" /usr/bin/kvuploader-cli --quiet --port COM1 \
  --log "$work/log.txt" "$image"
grep -q '"resultName":"updated"' "$work/state/kvuploader/updates.jsonl" || fail "no record of the update"
wait "$kvsim_pid"
kvsim_pid=
srec_cmp "$image" "$work/flashed.mot" || fail "the device's flash differs from $image"
echo "--- the installed package updated kvsim with $image"
