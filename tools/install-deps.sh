#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, when missing.
# Usage: tools/install-deps.sh [base|full]
#   base: compiler, CMake, GoogleTest, srecord, nlohmann-json, OpenSSL's libcrypto,
#         libsystemd (logind's lock while a board is written), libpq (the record
#         forwarded to PostgreSQL), Boost's headers (the station's dashboard: Asio
#         and Beast) (enough for the demo)
#   full: everything the whole test suite uses (Qt, cross compiler, Wine, clang,
#         the desktop files' checkers, the Debian package's tools, the Windows
#         installer's and signature's tools, a window manager, a D-Bus daemon for
#         the stand-in logind, a PostgreSQL server for the record's database tests,
#         headless Chromium and Selenium for the dashboard's browser test)
set -euo pipefail

base=(build-essential cmake libgtest-dev libgmock-dev srecord nlohmann-json3-dev libssl-dev
      pkgconf libsystemd-dev libpq-dev libboost-dev)
full=("${base[@]}" libbenchmark-dev qt6-base-dev libgl-dev fonts-noto-cjk xvfb xauth
      g++-mingw-w64-x86-64 wine64 fonts-wine fonts-ipafont-gothic clang libclang-rt-14-dev
      socat imagemagick librsvg2-bin qt6-translations-l10n qt6-qpa-plugins desktop-file-utils
      appstream shared-mime-info dpkg-dev file man-db lintian wixl msitools osslsigncode openssl openbox
      tmux jq dbus-daemon x11-utils postgresql chromium chromium-driver python3-selenium)

case "${1:-full}" in
  base) wanted=("${base[@]}") ;;
  full) wanted=("${full[@]}") ;;
  *) echo "usage: $0 [base|full]" >&2; exit 1 ;;
esac

missing=()
for pkg in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
