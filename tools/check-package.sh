#!/usr/bin/env bash
# Tries a built Debian package as a user would: lintian, apt-get install, the
# installed programs on their own (no build tree on their library path, the
# window program starts), an update of the installed kvsim with the
# installed kvuploader-cli, and apt-get purge. Needs root (or sudo),
# lintian and srecord's srec_cmp.
# Usage: tools/check-package.sh build/kvuploader_<version>_<arch>.deb
set -euo pipefail
cd "$(dirname "$0")/.."
deb=$(realpath "$1")
image=samples/sample.mot
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

echo "--- $(basename "$deb"): $(du -k "$deb" | cut -f1) KiB"
dpkg-deb --field "$deb" Package Version Depends Recommends
# Errors fail the check; warnings are shown.
lintian --fail-on error --display-level '>=warning' "$deb"

work=$(mktemp -d)
. tools/kvsim-lib.sh
cleanup() {
  kvsim_stop
  rm -rf "$work"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get purge -y -q kvuploader >/dev/null || true
}
trap cleanup EXIT
(cd "$(dirname "$deb")" && DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "./$(basename "$deb")")

fail() {
  echo "check-package: $*" >&2
  exit 1
}
for program in kvuploader kvuploader-cli kvsim; do
  path=/usr/bin/$program
  [ -x "$path" ] || fail "$path missing"
  # No run path into the build tree, and every library found on the system.
  ! readelf -d "$path" | grep -Eq 'RPATH|RUNPATH' || fail "$path has a run path"
  ! ldd "$path" | grep -q 'not found' || fail "$path lacks a library: $(ldd "$path")"
done
version=$(/usr/bin/kvuploader-cli --version)
echo "$version"
[ "$version" = "kvuploader-cli $(dpkg-deb --field "$deb" Version)" ] || fail "wrong version"
for page in kvuploader kvuploader-cli kvsim; do
  man -w "$page" >/dev/null || fail "no man page for $page"
done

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
