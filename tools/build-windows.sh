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

cmake -S "$root" -B "$build" \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release \
  -DKV_BUILD_TESTS=OFF -DKV_BUILD_GUI=ON -DKV_BUILD_BENCH=OFF
cmake --build "$build" -j "$jobs"

# Only DLLs that every Windows has: the compiler's runtime must be inside,
# and nothing may need a DLL that would have to be shipped next to the exe.
system_dlls='^(kernel32|user32|gdi32|comctl32|comdlg32|shell32|advapi32|msvcrt|setupapi|bcrypt)\.dll$'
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

# The zip for Windows users: both programs and a short Japanese/English note,
# with CRLF line ends so that Notepad shows it well everywhere.
version=$(sed -n 's/^project(KVuploader VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
name="kvuploader-$version-windows-x64"
stage="$build/package/$name"
rm -rf "$build/package"
mkdir -p "$stage"
cp "$build/app/win32/kvuploader.exe" "$build/cli/kvuploader-cli.exe" "$stage/"
sed 's/$/\r/' "$root/docs/windows/README.txt" >"$stage/README.txt"
(cd "$build/package" && cmake -E tar cf "$build/$name.zip" --format=zip "$name")
echo "package: $build/$name.zip"
