#!/bin/sh
# Cross-builds the Windows programs with MinGW-w64 into build-mingw/ (or the
# folder given as $1): the window program kvuploader.exe (native Win32
# dialogs) and the command line kvuploader-cli.exe, each one static executable.
# The tests and the benchmarks are left out: they need Linux-side packages that
# have no MinGW counterpart here.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build-mingw"}
jobs=${JOBS:-2}

# The preset "mingw" of CMakePresets.json, in $build.
cmake -S "$root" --preset mingw -B "$build"
cmake --build "$build" -j "$jobs"

# Only DLLs that every Windows has: the compiler's runtime must be inside,
# and nothing may need a DLL that would have to be shipped next to the exe.
system_dlls='^(kernel32|user32|gdi32|comctl32|comdlg32|shell32|advapi32|msvcrt|setupapi|bcrypt|ws2_32|mswsock)\.dll$'
for exe in "$build/app/win32/kvuploader.exe" "$build/cli/kvuploader-cli.exe"; do
  dlls=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | sort -u)
  # shellcheck disable=SC2086 # one line
  echo "$exe imports:" $dlls
  others=$(echo "$dlls" | grep -viE "$system_dlls" || true)
  if [ -n "$others" ]; then
    echo "error: $exe needs DLLs that are not part of Windows:" "$others" >&2
    exit 1
  fi
done

# What goes to Windows users: both programs, a short Japanese/English note and
# the licence, with CRLF line ends so that Notepad shows them well everywhere.
header="$build/generated/kv_version.h"
version=$(sed -n 's/^#define KV_VERSION "\(.*\)"$/\1/p' "$header")
quad=$(sed -n 's/^#define KV_VERSION_QUAD "\(.*\)"$/\1/p' "$header")
homepage=$(sed -n 's/^#define KV_HOMEPAGE "\(.*\)"$/\1/p' "$header")
name="kvuploader-$version-windows-x64"
stage="$build/package/$name"
rm -rf "$build/package" "$build"/kvuploader-*-windows-x64.* "$build/SHA256SUMS"
mkdir -p "$stage"
cp "$build/app/win32/kvuploader.exe" "$build/cli/kvuploader-cli.exe" "$stage/"
sed 's/$/\r/' "$root/docs/windows/README.txt" >"$stage/README.txt"
sed 's/$/\r/' "$root/LICENSE" >"$stage/LICENSE.txt"
# The packed copies of the programs are signed when a certificate is given
# (tools/sign-windows.sh says what it needs; without one it does nothing).
# Only these copies, which the zip and the installers hold: the build's own
# programs under app/win32/ and cli/ stay unsigned, as the linker made them.
"$root/tools/sign-windows.sh" "$stage/kvuploader.exe" "$stage/kvuploader-cli.exe"

# The portable copy: a zip.
(cd "$build/package" && cmake -E tar cf "$build/$name.zip" --format=zip "$name")

# The installers, made with wixl (msitools), which finds the files in the
# folder it runs in: one for everyone under Program Files (administrator
# rights), one for the user alone under %LOCALAPPDATA%\Programs (none needed).
cp "$root/app/res/kvuploader-file.ico" "$build/package/"
cp "$stage"/* "$build/package/"
for scope in machine user; do
  msi="$build/$name.msi"
  [ "$scope" = machine ] || msi="$build/$name-per-user.msi"
  (cd "$build/package" &&
    wixl --arch x64 -D Version="$quad" -D Homepage="$homepage" -D Scope="$scope" -o "$msi" \
      "$root/packaging/windows/kvuploader.wxs")
  "$root/tools/sign-windows.sh" "$msi"
done

(cd "$build" && sha256sum "$name.zip" "$name.msi" "$name-per-user.msi" >SHA256SUMS)
echo "packages: $build/$name.zip $build/$name.msi $build/$name-per-user.msi" \
  "(SHA256SUMS beside them)"
