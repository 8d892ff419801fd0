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
  rc=0
  timeout 120 "$wine" msiexec /i "$(msi_path "$signed")" /qn </dev/null >/dev/null 2>&1 || rc=$?
  "$wineserver" -w
  [ "$rc" -eq 0 ] || fail "msi: silent install ended with $rc"
  for file in kvuploader.exe kvuploader-cli.exe LICENSE.txt README.txt; do
    [ -f "$program_files/KVuploader/$file" ] || fail "msi: Program Files\\KVuploader\\$file missing"
  done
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
    -o "$work/msi/newer.msi" "$root/packaging/windows/kvuploader.wxs") || fail "msi: no newer MSI"
  timeout 120 "$wine" msiexec /i "$(msi_path "$work/msi/newer.msi")" /qn </dev/null >/dev/null 2>&1 ||
    fail "msi: the newer MSI did not install"
  "$wineserver" -w
  "$wine" reg query "$uninstall" /s </dev/null 2>/dev/null | tr -d '\r' >upgraded.reg
  [ "$(grep -c 'DisplayName.*REG_SZ.*KVuploader$' upgraded.reg)" -eq 1 ] ||
    fail "msi: after the upgrade there is not exactly one KVuploader entry"
  grep -q "DisplayVersion.*$newer" upgraded.reg || fail "msi: the upgrade did not replace $quad"

  # Silent uninstall: nothing of it stays behind.
  rc=0
  timeout 120 "$wine" msiexec /x "$(msi_path "$work/msi/newer.msi")" /qn </dev/null >/dev/null 2>&1 ||
    rc=$?
  "$wineserver" -w
  [ "$rc" -eq 0 ] || fail "msi: silent uninstall ended with $rc"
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
  cd "$work" || return
  echo "msi: signed, installed, updated, upgraded, uninstalled in $(since "$begin")"
}
