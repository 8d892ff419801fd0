# shellcheck shell=bash disable=SC2154 # wine, wineserver, work, cross come from run.sh
# The window program kvuploader.exe under Wine, driven through its real
# windows: sourced by run.sh once its prefix is up (uses its wine, work, cross,
# start_sim, fail, now and since). The windows are read and driven by
# win_ctl.exe through window messages; pictures go to $KV_WINE_SCREENSHOTS.

gui_exe="$cross/app/win32/kvuploader.exe"
ctl_exe="$cross/tests/wine/win_ctl.exe"
main_title="Stellan-KQ F/Wアップローダー"
about_title="バージョン情報 Stellan-KV F/Wアップローダ"
box_title="kvuploader" # the program file's name: the application's box
shots=${KV_WINE_SCREENSHOTS:-"$work/screenshots"}
mkdir -p "$shots"

ctl() { "$wine" "$ctl_exe" "$@" </dev/null 2>/dev/null | tr -d '\r'; }

# Fonts: Debian's Wine does not find the ones fonts-wine installs, and the
# dialogs' "MS UI Gothic" needs a Japanese stand-in with similar proportions.
gui_prefix() {
  local fonts="$WINEPREFIX/drive_c/windows/Fonts" font
  mkdir -p "$fonts"
  for font in $(dpkg -L fonts-wine | grep -iE '\.(ttf|ttc|fon)$') \
    /usr/share/fonts/opentype/ipafont-gothic/ipag*.ttf; do
    ln -sf "$font" "$fonts/"
  done
  "$wine" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "MS UI Gothic" /d IPAPGothic /f
  for face in Tahoma "Microsoft Sans Serif" "MS Shell Dlg" "MS Shell Dlg 2"; do
    "$wine" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' \
      /v "$face" /t REG_MULTI_SZ /d "ipagp.ttf,IPAPGothic" /f
  done
  # Title bars in a bold "MS UI Gothic", as on a Japanese Windows (Wine's bold
  # Tahoma does not take the glyphs of the linked font): a LOGFONTW of 12 px.
  "$wine" reg add 'HKCU\Control Panel\Desktop\WindowMetrics' /v CaptionFont /t REG_BINARY /f \
    /d "f4ffffff000000000000000000000000bc0200000000000100000000$(
      printf 'MS UI Gothic' | iconv -t UTF-16LE | od -An -tx1 | tr -d ' \n')$(printf '0%.0s' $(seq 80))"
  # Without a window manager Wine draws the frames itself.
  "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f
  "$wineserver" -w
} >/dev/null 2>&1

# shoot TITLE ID NAME: the window with its frame into NAME.png.
shoot() {
  local rect
  rect=$(ctl rect "$1" "$2")
  import -window root -crop "$rect" +repage "$shots/$3.png" || fail "no picture of $3"
}

# shoot_list TITLE ID LIST NAME: the window with its list LIST open, down to
# where the open list ends (it may reach past the window's frame).
shoot_list() {
  local w h x y
  ctl drop "$1" "$3" 1
  sleep 0.5
  IFS='x+' read -r w h x y <<<"$(ctl rect "$1" "$2")"
  import -window root -crop "${w}x$((h + 360))+$x+$y" +repage "$shots/$4.png" || fail "no picture of $4"
  ctl drop "$1" "$3" 0
}

# answer_box TITLE BUTTON TEXT [NAME]: a box with the button BUTTON is up
# with that caption, its text starts with TEXT, and BUTTON closes it.
answer_box() {
  local title=$1 button=$2 text=$3 shown
  ctl wait "$title" "$button" 60 || { fail "no box \"$title\" for \"$text\""; return; }
  shown=$(ctl text "$title" 65535)
  [ "${shown%%$'\n'*}" = "$text" ] || fail "box \"$title\": \"$shown\", not \"$text\""
  [ -z "${4:-}" ] || shoot "$title" 65535 "$4"
  ctl click "$title" "$button"
  ctl gone "$title" 65535 10 || fail "box \"$title\" stays up"
}

# expect_box TITLE TEXT [NAME]: a box whose text starts with TEXT; OK.
expect_box() { answer_box "$1" 1 "$2" "${3:-}"; }

# expect_question TEXT [NAME]: the application's Yes/No box; No (7).
expect_question() { answer_box "$box_title" 7 "$1" "${2:-}"; }

# choose_image WINDOWS_PATH: Open, the path typed into the file dialog, OK.
choose_image() {
  ctl click "$main_title" 1003
  ctl wait Open 1148 20 || { fail "no file dialog"; return; }
  ctl set-text Open 1148 "$1"
  ctl click Open 1
  ctl gone Open 1148 10 || fail "the file dialog stays up"
  [ "$(ctl text "$main_title" 1002)" = "$1" ] || fail "the path box shows $(ctl text "$main_title" 1002)"
}

# start_on INDEX: picks the port list's entry and presses Start.
start_on() {
  [ "$1" -lt 0 ] || ctl select "$main_title" 1010 "$1"
  ctl click "$main_title" 1001
}

# Files the program holds open (the log and the image), through /proc; only
# those of this run (other checks on the machine may run their own copy).
open_files() {
  local pid
  for pid in $(pgrep -f 'kvuploader\.exe'); do
    ls -l "/proc/$pid/fd" 2>/dev/null
  done | grep -F "$work/" | grep -E 'KVuploader_Log|\.mot' || true
}

# An X server of its own for the windows, ended with the simulated devices.
start_display() {
  local display_file="$work/display"
  Xvfb -displayfd 3 -screen 0 1280x800x24 3>"$display_file" >/dev/null 2>&1 &
  sim_pids+=($!)
  for _ in $(seq 50); do [ -s "$display_file" ] && break; sleep 0.1; done
  DISPLAY=":$(cat "$display_file")"
  export DISPLAY
}

# "ログを表示" on a prefix that has no program for .txt: Notepad shows the
# log, and the box stays up. Wine's message box does nothing for its Help
# button ("not supported yet"), only for F1: the check asks for help by F1,
# which reaches the same callback as the button does on Windows.
show_log_without_a_viewer() {
  "$wine" reg delete 'HKCR\.txt' /f </dev/null >/dev/null 2>&1 || true
  "$wine" reg delete 'HKCR\txtfile' /f </dev/null >/dev/null 2>&1 || true
  ctl help "$box_title" 65535
  # This run's Notepad: its command line holds this run's folder (other
  # checks on the machine may run their own).
  local notepad=""
  for _ in $(seq 100); do
    notepad=$(pgrep -f -i "notepad.*${work##*/}" | head -n 1) && break
    sleep 0.1
  done
  [ -n "$notepad" ] || fail "ログを表示 opened nothing without a program for .txt"
  kill "$notepad" 2>/dev/null || true
  ctl wait "$box_title" 65535 5 || fail "the failure box went with ログを表示"
}

# --help and --version print where the program was started from and end,
# without a window; an unknown option ends with status 1 and a usage line.
gui_command_line() {
  local text status=0
  text=$("$wine" "$gui_exe" --help </dev/null 2>/dev/null | tr -d '\r')
  [[ $text == "Usage: kvuploader [--port COMn] [IMAGE.mot]"* ]] || fail "kvuploader.exe --help printed \"$text\""
  text=$("$wine" "$gui_exe" --version </dev/null 2>/dev/null | tr -d '\r')
  [[ $text == "kvuploader "[0-9]* ]] || fail "kvuploader.exe --version printed \"$text\""
  text=$("$wine" "$gui_exe" --frobnicate 2>&1 </dev/null >/dev/null | tr -d '\r') || true
  "$wine" "$gui_exe" --frobnicate </dev/null >/dev/null 2>&1 || status=$?
  [ "$status" = 1 ] || fail "kvuploader.exe --frobnicate ended with $status, not 1"
  [[ $text == *"kvuploader: unknown option --frobnicate"* ]] || fail "kvuploader.exe --frobnicate said \"$text\""
}

gui_checks() {
  local gui="$work/gui" begin image='C:\更新\ファーム.mot'
  gui_command_line
  gui_prefix
  mkdir -p "$WINEPREFIX/drive_c/更新" "$gui"
  srec_cat -generate 0x0000 0x8000 -repeat-string "KVuploader window check " \
    -header "window check" -execution-start-address 0 -o "$gui/large.mot" -Motorola -obs=32
  cp "$gui/large.mot" "$WINEPREFIX/drive_c/更新/ファーム.mot"
  # Line 101 with a checksum one off; a text file named .mot; S1 records
  # among S2 records (sendable, but asked about).
  awk 'NR == 101 { c = substr($0, length($0) - 1); $0 = substr($0, 1, length($0) - 2) \
    (c == "00" ? "01" : "00") } { print }' "$gui/large.mot" >"$WINEPREFIX/drive_c/更新/bad.mot"
  printf 'Release notes\r\nversion 1.1\r\n' >"$WINEPREFIX/drive_c/更新/notes.mot"
  srec_cat -generate 0x10000 0x10100 -constant 0x55 -execution-start-address 0x10000 -o "$gui/s2.mot" -Motorola -obs=16
  { grep '^S2' "$gui/s2.mot"; head -n 3 "$gui/large.mot" | grep '^S1'; grep '^S8' "$gui/s2.mot"; } \
    >"$WINEPREFIX/drive_c/更新/mixed.mot"

  start_display

  begin=$(now)
  (cd "$gui" && exec "$wine" "$gui_exe" </dev/null >/dev/null 2>&1) &
  local gui_pid=$!
  ctl wait "$main_title" 1003 60 || { fail "the main window did not open"; return; }
  echo "window program: main window up $(since "$begin") after the start"
  [ "$(ctl count "$main_title" 1010)" = 256 ] || fail "the port list lacks entries"
  # The ports the system lists are marked; the only one is chosen at start.
  # Under Wine these are the prefix's dosdevices entries that lead to a
  # device: COM1 for a /dev/ttyS0, and the kvsim devices still running.
  local marked
  marked=$(ctl marked "$main_title" 1010)
  echo "window program: marked port entries (0 = COM1): ${marked:-none}"
  if [[ $marked =~ ^[0-9]+$ ]]; then
    [ "$(ctl selected "$main_title" 1010)" = "COM$((marked + 1))" ] ||
      fail "the only port is not chosen at start"
  else
    [ -z "$(ctl selected "$main_title" 1010)" ] || fail "a port is chosen at start"
  fi

  # A port mapped while the program runs (Wine's own lists never show it) is
  # marked once the list is opened again; once its device has gone, no more.
  start_sim 33
  ctl drop "$main_title" 1010 1
  [[ " $(ctl marked "$main_title" 1010) " == *" 32 "* ]] || fail "COM33, mapped later, is not marked"
  ctl drop "$main_title" 1010 0
  kill "${sim_pids[-1]}" 2>/dev/null || true
  wait "${sim_pids[-1]}" 2>/dev/null || true
  ctl drop "$main_title" 1010 1
  [[ " $(ctl marked "$main_title" 1010) " != *" 32 "* ]] || fail "COM33 is marked after its device went"
  ctl drop "$main_title" 1010 0

  # Start failures: no image; an image and no port; a port that does not exist.
  start_on -1
  expect_box "$box_title" "MOTファイルが選択されていません"
  [ ! -e "$gui/KVuploader_Log.txt" ] || fail "a log without an image"
  choose_image "$image"
  ctl select "$main_title" 1010 2
  shoot "$main_title" 1003 windows-main
  ctl select "$main_title" 1010 -1
  start_on -1
  ctl wait "$box_title" 65535 20
  [ "$(ctl text "$box_title" 9)" = "ログを表示" ] || fail "the failure box offers no log"
  ctl text "$box_title" 65535 | grep -q 'ログ: [A-Z]:' || fail "the failure box names no log: $(ctl text "$box_title" 65535)"
  expect_box "$box_title" "COMポートが開けません" windows-start-failure
  [ -e "$gui/KVuploader_Log.txt" ] || fail "no port: the log was not created"
  start_on 199
  expect_box "$box_title" "COMポートが開けません"

  # Images that must not reach the device: nothing is sent, no log is made.
  start_sim 10 --trace "$gui/sim10.trace"
  rm -f "$gui/KVuploader_Log.txt"
  choose_image 'C:\更新\bad.mot'
  start_on 9
  expect_box "$box_title" "MOTファイルの101行目: チェックサムが合いません。何も送信していません" \
    windows-image-refused
  choose_image 'C:\更新\notes.mot'
  start_on 9
  expect_box "$box_title" "MOTファイルの1行目: Sレコードではありません。何も送信していません"
  choose_image 'C:\更新\mixed.mot'
  start_on 9
  expect_question "MOTファイルの$(grep -n '^S1' "$WINEPREFIX/drive_c/更新/mixed.mot" | head -n 1 | cut -d: -f1)行目: 種類の違うデータレコードが混じっています。このまま送信しますか?" \
    windows-image-question
  sleep 1
  [ ! -s "$gui/sim10.trace" ] || fail "a refused image reached the device: $(head -c 200 "$gui/sim10.trace")"
  [ ! -e "$gui/KVuploader_Log.txt" ] || fail "a refused image made a log"
  choose_image "$image"

  # A silent device on COM9: while "at" waits its minute, the window answers
  # its messages and drops what the user does (a second Start, Open).
  start_sim 9 --silent
  start_on 8
  sleep 3
  [ "$(ctl responds "$main_title" 1003)" = 1 ] || fail "the window hangs while the device is awaited"
  # 32752: the status line along the window's foot while it waits.
  [[ "$(ctl text "$main_title" 32752)" =~ ^機器の応答を待っています…\ [0-9]+\ 秒 ]] ||
    fail "no status while the device is awaited: \"$(ctl text "$main_title" 32752)\""
  shoot "$main_title" 1003 windows-main-waiting
  ctl click "$main_title" 1001
  ctl click "$main_title" 1003
  ! ctl wait Open 1148 2 || fail "Open acted while the device was awaited"
  expect_box "$box_title" "コマンド送信エラー"
  # A second Start run after the wait would have begun a new log by now.
  sleep 2
  grep -q "INTERVAL OVER" "$gui/KVuploader_Log.txt" || fail "a second Start ran after the wait"
  [ -z "$(open_files)" ] || fail "files left open after the start failures: $(open_files)"

  ctl select "$main_title" 1010 0
  shoot_list "$main_title" 1003 1010 windows-main-list
  # A whole update on COM3, each line a little slow so that it can be watched.
  start_sim 3 --out "$gui/flashed.mot" --exit-after-reset --line-latency-us 3000
  begin=$(now)
  start_on 2
  ctl wait "$main_title" 1006 30 || fail "no progress window"
  sleep 2
  local percent elapsed position
  percent=$(ctl text "$main_title" 1009)
  elapsed=$(ctl text "$main_title" 1008)
  position=$(ctl position "$main_title" 1006)
  [[ $percent =~ ^[0-9]+%転送完了$ ]] || fail "progress: percent text \"$percent\""
  [[ $elapsed =~ ^経過時間\ 00:0[0-9]$ ]] || fail "progress: elapsed text \"$elapsed\""
  [ "${position:-0}" -gt 0 ] || fail "progress: the bar stands at \"$position\""
  [ "$(ctl enabled "$main_title" 1003)" = 0 ] || fail "the main window takes input during the update"
  [ "$(ctl ends-session "$main_title" 1006)" = 0 ] || fail "the session may end during the update"
  # The update cannot be stopped: the close box is there, greyed.
  [ "$(ctl closable "$main_title" 1006)" = 0 ] || fail "the progress window's close box is enabled"
  echo "progress window: $percent, $elapsed, bar at $position"
  shoot "$main_title" 1006 windows-progress
  expect_box "$main_title" "更新が完了しました。再起動します。" windows-success
  # After the box the progress window closes the log, deletes it and ends.
  ctl gone "$main_title" 1006 20 || fail "the progress window stays up"
  echo "window program: update of $(wc -l <"$gui/large.mot") lines in $(since "$begin")"
  srec_cmp "$gui/large.mot" "$gui/flashed.mot" >/dev/null 2>&1 || fail "window: the flashed image differs"
  [ ! -e "$gui/KVuploader_Log.txt" ] || fail "window: the log of the success was not removed"
  [ "$(ctl ends-session "$main_title" 1003)" = 1 ] || fail "the session is still held after the update"

  # A device that answers line 5 with ERROR, on COM4.
  start_sim 4 --error-at 5
  start_on 3
  ctl wait "$box_title" 65535 60 || fail "no box after the device's ERROR"
  ctl text "$box_title" 65535 | grep -q '^止まった行: MOTファイルの5行目' ||
    fail "the ERROR box does not name the line: $(ctl text "$box_title" 65535)"
  show_log_without_a_viewer
  expect_box "$box_title" "MOTデータ送信エラー [ERROR]受信" windows-error
  ctl gone "$main_title" 1006 20 || fail "the progress window stays up"
  grep -q "ERROR" "$gui/KVuploader_Log.txt" || fail "window: the kept log lacks the device's ERROR"
  [ -z "$(open_files)" ] || fail "files left open after the failed update: $(open_files)"
  # The window's lines in the user's record: both refusals, the success
  # without a log, the failure with the log it kept.
  local record
  record=$(find "$WINEPREFIX/drive_c/users" -path '*/KVuploader/updates.jsonl' | head -n 1)
  tr -d '\r' <"${record:-/dev/null}" | jq -se 'map(select(.program == "kvuploader")) |
    (map(select(.resultName == "image-refused")) | length == 2) and
    any(.[]; .port == "COM3" and .resultName == "updated" and .log == null) and
    any(.[]; .port == "COM4" and (.log // "" | endswith("KVuploader_Log.txt")))' >/dev/null ||
    fail "window: its record lines are not as the updates went: $(tr -d '\r' <"${record:-/dev/null}")"

  # The about box from the system menu, then Close ends the program.
  ctl syscommand "$main_title" 1003 16
  ctl wait "$about_title" 1 10 || fail "no about box"
  shoot "$about_title" 1 windows-about
  ctl click "$about_title" 1
  ctl gone "$about_title" 1 10 || fail "the about box stays up"
  ctl click "$main_title" 2
  wait "$gui_pid" || fail "kvuploader.exe ended with $?"
  gui_second_start
}

# Started with a file and a port, from a folder that cannot take the log: the
# window shows both chosen, the log goes to the user's folder.
gui_second_start() {
  local readonly_dir="$gui/read-only" user_log
  mkdir -p "$readonly_dir"
  start_sim 12 --error-at 3
  # Root writes anywhere, so the folder is mounted read-only in a namespace of
  # its own. Wine opens files through the wineserver's descriptors: the
  # server must run in that namespace too, so the one running now goes first.
  "$wineserver" -k 2>/dev/null || true
  "$wineserver" -w 2>/dev/null || true
  (cd "$readonly_dir" && exec unshare -rm sh -c 'mount --bind . . && mount -o remount,bind,ro . . &&
    cd "$PWD" && exec "$0" "$@"' "$wine" "$gui_exe" 'C:\更新\ファーム.mot' --port COM12 \
    </dev/null >/dev/null 2>&1) &
  local gui_pid=$!
  # win_ctl must not start a server of its own before the program has.
  sleep 5
  ctl wait "$main_title" 1003 60 || { fail "the main window did not open with a file"; return; }
  [ "$(ctl text "$main_title" 1002)" = 'C:\更新\ファーム.mot' ] ||
    fail "the file argument is not in the path box: $(ctl text "$main_title" 1002)"
  [ "$(ctl selected "$main_title" 1010)" = COM12 ] ||
    fail "--port COM12 is not chosen: $(ctl selected "$main_title" 1010)"
  shoot "$main_title" 1003 windows-main-from-file
  ctl click "$main_title" 1001
  ctl wait "$box_title" 65535 60 || fail "no box after the device's ERROR"
  ctl text "$box_title" 65535 | grep -q 'ユーザーのフォルダーに書きました' ||
    fail "the box does not say where the log went: $(ctl text "$box_title" 65535)"
  shoot "$box_title" 65535 windows-log-fallback
  ctl click "$box_title" 1
  ctl gone "$main_title" 1006 20 || fail "the progress window stays up"
  user_log=$(find "$WINEPREFIX/drive_c/users" -path '*KVuploader/KVuploader_Log.txt' | head -n 1)
  [ -n "$user_log" ] && grep -q "ERROR" "$user_log" || fail "no log in the user's folder"
  [ ! -e "$readonly_dir/KVuploader_Log.txt" ] || fail "a log in the read-only folder"
  ctl click "$main_title" 2
  wait "$gui_pid" || fail "kvuploader.exe (second start) ended with $?"
}
