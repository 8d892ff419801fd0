# shellcheck shell=bash disable=SC2154 # wine, wineserver, work, cross, root come from run.sh
# The installer under Wine, as an IT department deploys it: signed with a
# throw-away certificate and verified, installed silently, the installed
# command line updating kvsim, the Start-menu shortcut, the "open with" entry
# and the Apps & features entry in place, a newer MSI replacing it, and a
# silent uninstall that leaves Program Files as it found it. Sourced by run.sh
# once its prefix is up (uses its wine, work, cross, root, start_sim, fail,
# now and since).

# A Linux path as Wine shows it: drive Z: is the root.
msi_path() { echo "Z:${1//\//\\}"; }

# msi_run /i|/x MSI WHAT: msiexec silently, until the prefix is idle again.
msi_run() {
  local rc=0
  timeout 120 "$wine" msiexec "$1" "$(msi_path "$2")" /qn </dev/null >/dev/null 2>&1 || rc=$?
  "$wineserver" -w
  [ "$rc" -eq 0 ] || fail "msi: $3 ended with $rc"
}

# msi_installed FOLDER WHAT: the programs, the licence and the note are there.
msi_installed() {
  for file in kvuploader.exe kvuploader-cli.exe LICENSE.txt README.txt; do
    [ -f "$1/$file" ] || fail "msi: $2, $file is missing"
  done
}

msi_checks() {
  local begin msi signed quad major minor patch newer uninstall_key rc
  # Wine would copy the shortcut into the desktop menus of this machine.
  local -x WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winemenubuilder.exe=d"
  begin=$(now)
  msi=$(ls "$cross"/kvuploader-*-windows-x64.msi)
  quad=$(sed -n 's/^#define KV_VERSION_QUAD "\(.*\)"$/\1/p' "$cross/generated/kv_version.h")
  local program_files="$WINEPREFIX/drive_c/Program Files"
  # The MSI asks for the common Start menu (ALLUSERS=1); Wine puts the
  # shortcut in the user's own.
  local menus=("$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/KVuploader"
    "$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/KVuploader")
  local menu
  local uninstall='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'

  # Signing: a certificate made on the spot, the MSI and a program signed
  # with it, each signature verified by the script against that certificate.
  mkdir msi && cd msi || return
  openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj "/CN=KVuploader check" \
    -addext extendedKeyUsage=codeSigning -keyout sign.key -out sign.crt 2>/dev/null
  signed="$PWD/kvuploader.msi"
  cp "$msi" "$signed"
  cp "$cross/cli/kvuploader-cli.exe" signed-cli.exe
  KV_SIGN_CERT=sign.crt KV_SIGN_KEY=sign.key KV_SIGN_CA=sign.crt \
    "$root/tools/sign-windows.sh" "$signed" signed-cli.exe || fail "msi: signing failed"
  osslsigncode verify -CAfile sign.crt -in "$signed" >/dev/null 2>&1 || fail "msi: no valid signature"

  find "$program_files" | sort >program-files.before
  msi_run /i "$signed" "silent install"
  msi_installed "$program_files/KVuploader" "in Program Files"
  # The shortcut starts the window program in the user's own folder.
  menu=$(for dir in "${menus[@]}"; do [ ! -f "$dir/KVuploader.lnk" ] || echo "$dir"; done)
  [ -n "$menu" ] || fail "msi: no Start-menu shortcut"
  # Its working folder: Wine's installer takes only folders of the package
  # there and leaves the shortcut without one, so the MSI's own tables are
  # read instead.
  if ! msiinfo export "$signed" Shortcut | tr -d '\r' |
    grep -q $'^WindowProgramShortcut\t.*\tKVWORKDIR\t' ||
    ! msiinfo export "$signed" Property | tr -d '\r' | grep -qx $'KVWORKDIR\t%USERPROFILE%'; then
    fail "msi: the shortcut's working folder is not the user's"
  fi
  "$wine" reg query "$uninstall" /s </dev/null 2>/dev/null | tr -d '\r' >uninstall.reg
  uninstall_key=$(grep -B20 'DisplayName.*REG_SZ.*KVuploader$' uninstall.reg | grep '^HKEY' | tail -1 ||
    true)
  [ -n "$uninstall_key" ] || fail "msi: no Apps & features entry"
  for value in "DisplayVersion.*$quad" "Publisher.*The KVuploader developers" "UninstallString"; do
    sed -n "/^${uninstall_key//\\/\\\\}\$/,/^\$/p" uninstall.reg | grep -q "$value" ||
      fail "msi: the Apps & features entry lacks $value"
  done
  "$wine" reg query 'HKLM\Software\Classes\.mot\OpenWithProgids' </dev/null 2>/dev/null |
    grep -q KVuploader.mot || fail "msi: .mot files do not offer the window program"
  # Every component is 64-bit: the shortcut's key path too, which a 32-bit
  # component would put under Wow6432Node.
  "$wine" reg query 'HKLM\Software\KVuploader' /v StartMenuShortcut </dev/null >/dev/null 2>&1 ||
    fail "msi: the shortcut's key path is not in the 64-bit registry"
  ! "$wine" reg query 'HKLM\Software\Wow6432Node\KVuploader' </dev/null >/dev/null 2>&1 ||
    fail "msi: a component wrote under Wow6432Node"
  msi_app_path HKLM 'C:\Program Files\KVuploader\kvuploader-cli.exe'

  # The installed command line updates the simulated device.
  start_sim 9 --out flashed-msi.mot --exit-after-reset
  rc=0
  timeout 120 "$wine" 'C:\Program Files\KVuploader\kvuploader-cli.exe' --port COM9 \
    --log msi.log ../small.mot </dev/null >cli.out 2>&1 || rc=$?
  [ "$rc" -eq 0 ] || fail "msi: the installed kvuploader-cli.exe ended with $rc: $(cat cli.out)"
  srec_cmp ../small.mot flashed-msi.mot >/dev/null 2>&1 || fail "msi: the flashed image differs"

  # A newer MSI of the same upgrade code replaces the installed one. Windows
  # Installer compares three numbers of the version: the third is raised.
  IFS=. read -r major minor patch _ <<<"$quad"
  newer="$major.$minor.$((patch + 1)).0"
  (cd "$cross/package" && wixl --arch x64 -D Version="$newer" -D Homepage=https://example.org/ \
    -D Scope=machine -o "$work/msi/newer.msi" "$root/packaging/windows/kvuploader.wxs") ||
    fail "msi: no newer MSI"
  msi_run /i "$work/msi/newer.msi" "the newer MSI's install"
  "$wine" reg query "$uninstall" /s </dev/null 2>/dev/null | tr -d '\r' >upgraded.reg
  [ "$(grep -c 'DisplayName.*REG_SZ.*KVuploader$' upgraded.reg)" -eq 1 ] ||
    fail "msi: after the upgrade there is not exactly one KVuploader entry"
  grep -q "DisplayVersion.*$newer" upgraded.reg || fail "msi: the upgrade did not replace $quad"

  # Silent uninstall: nothing of it stays behind.
  msi_run /x "$work/msi/newer.msi" "silent uninstall"
  find "$program_files" | sort >program-files.after
  diff program-files.before program-files.after >/dev/null ||
    fail "msi: Program Files differs after the uninstall: $(diff program-files.before program-files.after)"
  for dir in "${menus[@]}"; do
    [ ! -e "$dir" ] || fail "msi: the Start-menu folder stayed"
  done
  ! "$wine" reg query "$uninstall" /s </dev/null 2>/dev/null | grep -q 'DisplayName.*KVuploader' ||
    fail "msi: the Apps & features entry stayed"
  ! "$wine" reg query 'HKLM\Software\Classes\KVuploader.mot' </dev/null >/dev/null 2>&1 ||
    fail "msi: the file type stayed in the registry"
  ! "$wine" reg query "HKLM\\$kv_app_paths" </dev/null >/dev/null 2>&1 ||
    fail "msi: App Paths kept the command line"
  cd "$work" || return
  echo "msi: signed, installed, updated, upgraded, uninstalled in $(since "$begin")"
}

kv_app_paths='Software\Microsoft\Windows\CurrentVersion\App Paths\kvuploader-cli.exe'

# App Paths under ROOT (HKLM or HKCU) names the installed command line, which
# runs from there.
msi_app_path() {
  local root_key=$1 expected=$2 value
  value=$("$wine" reg query "$root_key\\$kv_app_paths" /ve </dev/null 2>/dev/null | tr -d '\r' |
    sed -n 's/^ *(Default) *REG_SZ *//p' || true)
  [ "$value" = "$expected" ] || fail "msi: App Paths under $root_key names '$value', not $expected"
  timeout 60 "$wine" "$value" --version </dev/null 2>/dev/null | grep -q '^kvuploader-cli ' ||
    fail "msi: $value --version does not answer"
}

# The installer for one user: no administrator rights asked for, everything
# under the user's own folder and registry, nothing for the machine, and an
# uninstall that takes it all away again.
msi_user_checks() {
  local begin msi word
  local -x WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winemenubuilder.exe=d"
  begin=$(now)
  msi=$(ls "$cross"/kvuploader-*-windows-x64-per-user.msi)
  local folder
  folder="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Local/Programs/KVuploader"
  # Bit 3 of the summary's word count: elevated rights are not required.
  word=$(msiinfo suminfo "$msi" | sed -n 's/^Source: \([0-9]*\).*/\1/p')
  [ $((word & 8)) -eq 8 ] || fail "msi: the per-user MSI asks for administrator rights ($word)"
  msi_run /i "$msi" "the per-user install"
  msi_installed "$folder" "per user, in %LOCALAPPDATA%\\Programs"
  [ ! -e "$WINEPREFIX/drive_c/Program Files/KVuploader" ] ||
    fail "msi: the per-user MSI wrote to Program Files"
  "$wine" reg query 'HKCU\Software\Classes\.mot\OpenWithProgids' </dev/null 2>/dev/null |
    grep -q KVuploader.mot || fail "msi: per user, .mot files do not offer the window program"
  for key in 'HKLM\Software\Classes\KVuploader.mot' 'HKLM\Software\KVuploader' "HKLM\\$kv_app_paths"; do
    ! "$wine" reg query "$key" </dev/null >/dev/null 2>&1 || fail "msi: the per-user MSI wrote $key"
  done
  msi_app_path HKCU "C:\\users\\$(id -un)\\AppData\\Local\\Programs\\KVuploader\\kvuploader-cli.exe"

  msi_run /x "$msi" "the per-user uninstall"
  [ ! -e "$folder" ] || fail "msi: per user, $(find "$folder") stayed"
  for key in 'HKCU\Software\Classes\KVuploader.mot' 'HKCU\Software\KVuploader' "HKCU\\$kv_app_paths"; do
    ! "$wine" reg query "$key" </dev/null >/dev/null 2>&1 || fail "msi: per user, $key stayed"
  done
  echo "msi: installed for one user and uninstalled in $(since "$begin")"
}
