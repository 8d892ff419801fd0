#!/usr/bin/env bash
# The Windows build for real, under Wine: kvuploader-cli.exe updates kvsim
# through a COMn entry of a fresh Wine prefix (the Win32 serial calls on a
# pseudo-terminal), several at once from one command, the Windows engine
# writes the same log bytes as the native one for the same scripted exchange,
# and the MSI installs, works and uninstalls.
#
# Usage: tests/wine/run.sh [MINGW_BUILD_DIR]   (default build-mingw; run
# tools/build-windows.sh first). Both builds are the presets' (mingw, and
# native in build/ or $KV_WINE_NATIVE_BUILD for kvsim and log_replay).
# KV_WINE_ONLY=gui runs the window program's checks (and the installers')
# alone; =station the station's, =msi the installers', =dpi the window
# program's at 96 and 144 dpi, =cli the command line's.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
cross=${1:-"$root/build-mingw"}
native=${KV_WINE_NATIVE_BUILD:-"$root/build"}
jobs=${JOBS:-2}
cli_exe="$cross/cli/kvuploader-cli.exe"

wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
for tool in "$wine" "$wineserver"; do
  [ -x "$tool" ] || { echo "wine64 is missing (tools/install-deps.sh full)" >&2; exit 1; }
done
[ -f "$cli_exe" ] || { echo "$cli_exe is missing: run tools/build-windows.sh" >&2; exit 1; }

# --- the helper programs: kvsim and log_replay natively, log_replay.exe and
# win_ctl.exe cross, each in its preset's build (the same flags as CI's)
cmake -S "$root" --preset native -B "$native" >/dev/null
cmake --build "$native" -j "$jobs" --target kvsim log_replay
cmake -S "$root" --preset mingw -B "$cross" >/dev/null
cmake --build "$cross" -j "$jobs" --target log_replay win_ctl
kvsim="$native/sim/kvsim"

# --- a throw-away prefix; nothing of the user's ~/.wine is touched
work=$(mktemp -d "${TMPDIR:-/tmp}/kv-wine.XXXXXX")
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export LANG=C.UTF-8 # how Wine hands console text to the terminal
unset DISPLAY WAYLAND_DISPLAY
sim_pids=()
failures=0

cleanup() {
  for pid in "${sim_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  "$wineserver" -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

now() { echo "${EPOCHREALTIME/./}"; } # microseconds
since() {
  local tenths=$((($(now) - $1) / 100000))
  echo "$((tenths / 10)).$((tenths % 10)) s"
}
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# wineboot asks about Mono and Gecko unless they are overridden away.
start=$(now)
timeout 120 "$wine" wineboot -i </dev/null >/dev/null 2>&1
"$wineserver" -w
echo "wine prefix: $(since "$start")"

cd "$work"
srec_cat -generate 0x0000 0x1000 -repeat-string "KVuploader Wine check " \
  -header "wine check" -execution-start-address 0 -o small.mot -Motorola -obs=32
mkdir 更新
cp small.mot 更新/ファーム.mot

# start_sim N [kvsim options]: a device behind COMN; its pid goes to sim_pids.
start_sim() {
  local n=$1
  shift
  "$kvsim" --link "$WINEPREFIX/dosdevices/com$n" "$@" >"sim$n.out" 2>"sim$n.err" &
  sim_pids+=($!)
  for _ in $(seq 50); do
    [ -s "sim$n.out" ] && return 0
    sleep 0.1
  done
  echo "kvsim for COM$n did not start: $(cat "sim$n.err")" >&2
  exit 1
}

# run_cli NAME ARGS...: the Windows program under Wine; NAME.out, NAME.err
# (CRs dropped), NAME.rc and NAME.time.
run_cli() {
  local name=$1 begin rc=0
  shift
  begin=$(now)
  timeout 120 "$wine" "$cli_exe" "$@" </dev/null >"$name.raw-out" 2>"$name.raw-err" || rc=$?
  tr -d '\r' <"$name.raw-out" >"$name.out"
  tr -d '\r' <"$name.raw-err" >"$name.err"
  echo "$rc" >"$name.rc"
  since "$begin" >"$name.time"
}

# expect NAME EXIT STREAM LINE...: the exit status, and each LINE as a whole
# line of the stream (out or err).
expect() {
  local name=$1 status=$2 stream=$3 before=$failures line
  shift 3
  [ "$(cat "$name.rc")" = "$status" ] || fail "$name: exit $(cat "$name.rc"), not $status"
  for line in "$@"; do
    grep -qxF -- "$line" "$name.$stream" || fail "$name: no line \"$line\" on std$stream"
  done
  echo "$name: exit $(cat "$name.rc") in $(cat "$name.time")"
  [ "$failures" -eq "$before" ] || sed "s/^/  $name: /" "$name.out" "$name.err" >&2
}

only=${KV_WINE_ONLY:-}
if [ -z "$only" ] || [ "$only" = cli ]; then
# The silent device costs the protocol's whole attention wait (120 polls, 500 ms
# apart): it runs beside the other cases.
start_sim 8 --silent
run_cli silent --port COM8 --log silent.log small.mot &
silent_job=$!

start_sim 5 --out flashed.mot --exit-after-reset
run_cli success --port COM5 --log success.log small.mot
expect success 0 out "更新が完了しました。再起動します。"
srec_cmp small.mot flashed.mot >/dev/null 2>&1 || fail "success: the flashed image differs"
[ ! -e success.log ] || fail "success: the log was not removed"

start_sim 6 --error-at 5
run_cli device-error --port COM6 --log device-error.log small.mot
expect device-error 14 err "MOTデータ送信エラー [ERROR]受信" \
  "COM6 (\\\\.\\COM6): the device reported ERROR for line 5 of small.mot"
grep -q "ERROR" device-error.log || fail "device-error: the kept log lacks the device's ERROR"

run_cli no-port --port COM200 --log no-port.log small.mot
expect no-port 3 err "COMポートが開けません"

# The help in Windows' words: its port names, its folder for the record, its
# keys; nothing of Linux's.
run_cli help --help
expect help 0 out "130 stopped with Ctrl-C or Ctrl-Break."
grep -qF '%LOCALAPPDATA%\KVuploader\updates.jsonl' help.out || fail "help: no record under %LOCALAPPDATA%"
grep -qF '(COMn opens \\.\COMn)' help.out || fail "help: no \\.\COMn"
! grep -E '/dev/|XDG_|KVUPLOADER_PORTS|~/|SIGHUP|SIGTERM|1-1\.4' help.out ||
  fail "help: Linux's words in the Windows help"

start_sim 7 --out flashed-ja.mot --exit-after-reset
run_cli japanese --port COM7 --log 更新/ログ.txt 更新/ファーム.mot
expect japanese 0 out "更新が完了しました。再起動します。"
srec_cmp small.mot flashed-ja.mot >/dev/null 2>&1 || fail "japanese: the flashed image differs"
[ ! -e 更新/ログ.txt ] || fail "japanese: the log was not removed"

# The record of updates in the prefix's %LOCALAPPDATA%: a whole JSON line per
# update, the image's SHA-256 as sha256sum has it.
record=$(find "$WINEPREFIX/drive_c/users" -path '*/KVuploader/updates.jsonl' | head -n 1)
if [ -z "$record" ]; then
  fail "record: no KVuploader\\updates.jsonl under %LOCALAPPDATA%"
else
  tr -d '\r' <"$record" | jq -e . >/dev/null || fail "record: a line is not JSON"
  sum=$(sha256sum small.mot | cut -d' ' -f1)
  # Slurped: jq 1.6 -e judges by the last line's output alone.
  jq -se --arg sum "$sum" \
    'any(.[]; .port == "COM5" and .resultName == "updated" and .sha256 == $sum)' "$record" \
    >/dev/null || fail "record: no line of the success with the image's SHA-256"
  jq -se 'any(.[]; .port == "COM200" and .resultName == "port-open-failed")' "$record" \
    >/dev/null || fail "record: no line of the missing port"
  echo "record: $(wc -l <"$record") lines in $record"
  [ "$failures" -eq 0 ] || sed 's/^/  record: /' "$record" >&2
fi
# COM31 is mapped while the server runs (for the silent update): Wine's own
# lists of ports lack it, the prefix's dosdevices folder has it.
start_sim 31
run_cli ports --list-ports --json
jq -e '.ports | type == "array"' ports.out >/dev/null || fail "ports: --list-ports --json: $(cat ports.out)"
jq -e 'any(.ports[]; .device == "COM31")' ports.out >/dev/null ||
  fail "ports: COM31, mapped later, is not listed: $(cat ports.out)"
# Wine lets two programs open one COM port: our guard refuses the second
# updater, whichever way it spells the port, while the first goes on.
start_sim 30 --out flashed-guard.mot --exit-after-reset --line-latency-us 20000
run_cli guard-first --port COM30 --log guard-first.log small.mot &
guard_job=$!
for _ in $(seq 300); do
  grep -q 'SEND_DATA' guard-first.log 2>/dev/null && break
  sleep 0.1
done
run_cli guard-second --port '\\.\com30' --log guard-second.log small.mot
expect guard-second 3 err "COMポートが開けません"
grep -qF "the port is in use by another KVuploader program" guard-second.err ||
  fail "guard-second: not refused by the guard: $(cat guard-second.err)"
wait "$guard_job"
expect guard-first 0 out "更新が完了しました。再起動します。"
srec_cmp small.mot flashed-guard.mot >/dev/null 2>&1 || fail "guard-first: the flashed image differs"

# On a console (a terminal through script(1)) the text goes to the screen as
# characters, not through the C runtime's byte output.
begin=$(now)
timeout 120 script -qec "'$wine' '$cli_exe' --port COM200 --log console.log small.mot" \
  /dev/null </dev/null | sed 's/\x1b\[[0-9;?]*[A-Za-z]//g; s/\r//g' >console.screen || true
grep -qxF "COMポートが開けません" console.screen || fail "console: the message is garbled"
echo "console: $(since "$begin")"

# Several ports from one command, each a process of the program.
# shellcheck source=tests/wine/batch_checks.sh
. "$root/tests/wine/batch_checks.sh"
batch_checks

# The same scripted update natively and on Windows: the same log, byte for byte.
mkdir native windows
begin=$(now)
(cd native && "$native/tests/wine/log_replay" replay.log >result) || fail "log_replay failed natively"
(cd windows && timeout 120 "$wine" "$cross/tests/wine/log_replay.exe" replay.log </dev/null |
  tr -d '\r' >result) || fail "log_replay.exe failed under Wine"
cmp native/replay.log windows/replay.log || fail "the Windows log differs from the native one"
cmp native/result windows/result || fail "log_replay: $(cat native/result) vs $(cat windows/result)"
echo "log replay: $(cat windows/result), a log of $(wc -c <windows/replay.log) bytes in $(since "$begin")"

wait "$silent_job"
expect silent 4 err "コマンド送信エラー"
fi

if [ -z "$only" ] || [ "$only" = station ]; then
  # A station: boards plugged in and taken out of one slot.
  # shellcheck source=tests/wine/station_checks.sh
  . "$root/tests/wine/station_checks.sh"
  station_checks
fi
if [ "$only" = station ]; then
  [ "$failures" -eq 0 ] || { echo "$failures Wine check(s) failed" >&2; exit 1; }
  echo "the station's Wine check passed"
  exit 0
fi

# The installers: signed, installed, used, upgraded and uninstalled silently.
if [ -z "$only" ] || [ "$only" = gui ] || [ "$only" = msi ]; then
  # shellcheck source=tests/wine/msi_checks.sh
  . "$root/tests/wine/msi_checks.sh"
  msi_checks
  msi_user_checks
fi

# The window program through its windows, then at 96 and 144 dpi.
# shellcheck source=tests/wine/gui_checks.sh
. "$root/tests/wine/gui_checks.sh"
# shellcheck source=tests/wine/dpi_checks.sh
. "$root/tests/wine/dpi_checks.sh"
if [ -z "$only" ] || [ "$only" = gui ]; then
  gui_checks
  dpi_checks
elif [ "$only" = dpi ]; then
  gui_prefix
  start_display
  dpi_checks
fi

[ "$failures" -eq 0 ] || { echo "$failures Wine check(s) failed" >&2; exit 1; }
echo "all Wine checks passed"
