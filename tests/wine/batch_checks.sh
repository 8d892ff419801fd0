# shellcheck shell=bash disable=SC2154 # wine, cli_exe, work come from run.sh
# Several devices from one command on Windows, under Wine: sourced by run.sh
# once its prefix is up (uses its wine, cli_exe, start_sim, run_cli, expect,
# fail, now and since). Each port is a process of kvuploader-cli.exe started
# by the batch; an image and a log folder with spaces and Japanese in their
# names go through the command line the batch writes for them.

# expect_row NAME PORT EXIT LINES LOG: the summary's row for PORT, whatever its time.
expect_row() {
  local name=$1 port=$2 status=$3 lines=$4 log=$5
  grep -qE "^$port +$status  $lines +[0-9:]+ +$log " "$name.out" ||
    fail "$name: no row \"$port $status $lines ... $log\" in the summary"
}

# The last line sent has its reply in the log: the stop waited for it.
log_complete() {
  awk '/\*\*\*\*\[SEND_DATA\]\*\*\*\*/ { sent = NR; answered = 0 }
       /\*\*\*\*\[RECIEVE_DATA/ { if (sent) answered = 1 }
       END { exit !(sent && answered) }' "$1"
}

batch_table() {
  local image="更新 2/ファーム.mot" logs="ログ 1"
  mkdir -p "更新 2" "$logs"
  cp small.mot "$image"
  start_sim 11 --out flashed11.mot --exit-after-reset
  start_sim 12 --error-at 5
  start_sim 13 --out flashed13.mot --exit-after-reset
  run_cli batch --port COM11 --port com12 --port '\\.\COM13' --log-dir "$logs" "$image"
  expect batch 14 out "1 of 3 ports not updated; exit status 14 from com12, the first of them"
  expect_row batch COM11 0 131/131 removed
  expect_row batch com12 14 5/131 "ログ 1/KVuploader_Log.com12.txt"
  expect_row batch '\\\\\.\\COM13' 0 131/131 removed
  # Not a console: a line per change of state, never the live lines' escapes.
  grep -qxF "COM11: done (131/131 lines)" batch.err || fail "batch: no state change for COM11"
  ! grep -q $'\x1b' batch.err || fail "batch: escapes on a stderr that is no console"
  grep -q "ERROR" "$logs/KVuploader_Log.com12.txt" || fail "batch: com12's log was not kept"
  [ ! -e "$logs/KVuploader_Log.COM11.txt" ] || fail "batch: COM11's log was not removed"
  [ ! -e "$logs/KVuploader_Log.COM13.txt" ] || fail "batch: COM13's log was not removed"
  for n in 11 13; do
    srec_cmp small.mot "flashed$n.mot" >/dev/null 2>&1 || fail "batch: COM$n's image differs"
  done
}

batch_json() {
  start_sim 14 --out flashed14.mot --exit-after-reset
  start_sim 15 --error-at 5
  start_sim 16 --out flashed16.mot --exit-after-reset
  # As Notepad saves it: a byte order mark and CR LF.
  printf '\357\273\277# the bench\r\nCOM14\r\nCOM15\r\n\r\nCOM16\r\n' >ports.txt
  run_cli batch-json --ports-from ports.txt --json small.mot
  expect batch-json 14 out
  jq -e '.outcome == "failed" and .exitStatus == 14 and .firstFailingPort == "COM15"
         and ([.ports[].port] == ["COM14", "COM15", "COM16"])
         and ([.ports[].exitStatus] == [0, 14, 0])
         and .ports[1].outcome == "transfer-failed" and .ports[1].log != null' \
    batch-json.out >/dev/null || fail "batch-json: not the one object expected: $(cat batch-json.out)"
  [ "$(jq -s length batch-json.out 2>/dev/null)" = 1 ] || fail "batch-json: not one JSON object"
}

# A port's process as the batch starts it: two Ctrl-Cs passed on at once as
# two bytes on its stdin stop it after the exchange in flight.
batch_relay() {
  local pid rc=0 begin
  start_sim 17 --line-latency-us 20000
  mkfifo relay.in
  begin=$(now)
  timeout 120 "$wine" "$cli_exe" --port COM17 --log relay.log --json --status-lines small.mot \
    <relay.in >relay.raw-out 2>relay.raw-err &
  pid=$!
  exec 7>relay.in
  for _ in $(seq 600); do
    grep -qE '^status sending [1-9][0-9]+ ' relay.raw-out && break
    sleep 0.1
  done
  printf '\002\002' >&7
  wait "$pid" || rc=$?
  exec 7>&-
  tr -d '\r' <relay.raw-out >relay.out
  echo "relay: exit $rc in $(since "$begin")"
  [ "$rc" = 130 ] || fail "relay: exit $rc, not 130"
  jq -e '.outcome == "stopped" and .exitStatus == 130 and .linesSent < .linesTotal' \
    <(grep '^{' relay.out) >/dev/null || fail "relay: $(grep '^{' relay.out)"
  log_complete relay.log || fail "relay: the log ends before the reply to its last line"
}

# On a console the lines are redrawn in place; the summary follows them.
batch_console() {
  local begin
  start_sim 18 --out flashed18.mot --exit-after-reset
  start_sim 19 --out flashed19.mot --exit-after-reset
  begin=$(now)
  timeout 120 script -qec "'$wine' '$cli_exe' --port COM18 --port COM19 small.mot" /dev/null \
    </dev/null | sed 's/\x1b\[[0-9;?]*[A-Za-z]//g; s/\r//g' >batch-console.screen || true
  echo "batch-console: $(since "$begin")"
  grep -qE '^COM18 +done +131/131( |$)' batch-console.screen ||
    fail "batch-console: no live line for COM18"
  grep -qxF "COM19: done (131/131 lines)" batch-console.screen &&
    fail "batch-console: a line per change on a console that takes escapes"
  grep -qE '\[[0-9]+A|\[K' batch-console.screen && fail "batch-console: escapes shown as text"
  grep -qxF "all 2 ports updated" batch-console.screen || fail "batch-console: no summary"
}

# A Ctrl-C at the console reaches the batch alone, which passes it on: every
# port counts one and goes on. Were the ports on the console too, they would
# count two and stop.
batch_console_ctrl_c() {
  local pid
  start_sim 20 --line-latency-us 30000 --exit-after-reset --trace trace20
  start_sim 21 --line-latency-us 30000 --exit-after-reset
  mkfifo keys.in
  timeout 120 script -qec "'$wine' '$cli_exe' --port COM20 --port COM21 small.mot" /dev/null \
    <keys.in >ctrl-c.raw &
  pid=$!
  exec 8>keys.in
  for _ in $(seq 600); do
    [ "$(wc -l <trace20 2>/dev/null || echo 0)" -ge 60 ] && break
    sleep 0.1
  done
  printf '\003' >&8
  wait "$pid" || true
  exec 8>&-
  sed 's/\x1b\[[0-9;?]*[A-Za-z]//g; s/\r//g' ctrl-c.raw >ctrl-c.screen
  grep -q "the updates are running; press Ctrl-C again" ctrl-c.screen ||
    fail "ctrl-c: the batch did not warn of the Ctrl-C"
  grep -qxF "all 2 ports updated" ctrl-c.screen || fail "ctrl-c: a port stopped at one Ctrl-C"
  echo "ctrl-c: $(grep -cE '^COM2[01] +0 ' ctrl-c.screen) ports updated after one Ctrl-C"
}

batch_checks() {
  batch_table
  batch_json
  batch_relay
  batch_console
  batch_console_ctrl_c
  # One device under two names is refused before anything starts.
  run_cli batch-twice --port COM3 --port com3 small.mot
  expect batch-twice 1 err "kvuploader-cli: com3 and COM3 are the same device"
}
