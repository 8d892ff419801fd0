# shellcheck shell=bash disable=SC2154 # wine, cli_exe, work come from run.sh
# The station on Windows, under Wine: sourced by run.sh once its prefix is up
# (uses its wine, cli_exe, start_sim, sim_pids, expect, fail, now and since).
# One slot on COM40; a board is plugged in by starting kvsim behind the COM
# port's mapping in the prefix and taken out by ending it and removing the
# mapping. Two boards pass, each with its record line; q on the station's
# standard input (a pipe) stops it.

# station_wait_for PATTERN COUNT FILE: until FILE has COUNT lines matching PATTERN (30 s at most).
station_wait_for() {
  local pattern=$1 count=$2 file=$3
  for _ in $(seq 300); do
    [ "$(tr -d '\r' <"$file" | grep -c -- "$pattern")" -ge "$count" ] && return 0
    sleep 0.1
  done
  return 1
}

station_checks() {
  local name=station begin board rc=0 job
  begin=$(now)
  mkdir -p station-logs
  rm -f station.keys
  mkfifo station.keys
  timeout 90 "$wine" "$cli_exe" --station --port COM40 --station-name wine-bench \
    --record station.jsonl --log-dir station-logs small.mot \
    <station.keys >"$name.raw-out" 2>"$name.raw-err" &
  job=$!
  exec 9>station.keys # the operator's keys, held open until q
  for board in 1 2; do
    start_sim 40 --out "station$board.mot"
    station_wait_for "COM40 (slot 1): PASS$" "$board" "$name.raw-out" ||
      fail "$name: board $board did not pass"
    kill "${sim_pids[-1]}" 2>/dev/null || true
    wait "${sim_pids[-1]}" 2>/dev/null || true
    rm -f "$WINEPREFIX/dosdevices/com40"
    station_wait_for "COM40 (slot 1): cycle ended: unplug$" "$board" "$name.raw-out" ||
      fail "$name: board $board's unplug was not seen"
    srec_cmp small.mot "station$board.mot" >/dev/null 2>&1 ||
      fail "$name: board $board's image differs"
  done
  echo q >&9
  exec 9>&-
  wait "$job" || rc=$?
  tr -d '\r' <"$name.raw-out" >"$name.out"
  tr -d '\r' <"$name.raw-err" >"$name.err"
  echo "$rc" >"$name.rc"
  since "$begin" >"$name.time"
  expect "$name" 0 err
  grep -qF "station stopped: 2 boards: 2 PASS, 0 FAIL (100.0% pass)" "$name.err" ||
    fail "$name: not stopped after two boards passed: $(cat "$name.err")"
  [ -f station.jsonl ] || { fail "$name: no record"; return; }
  tr -d '\r' <station.jsonl >station.record
  jq -se '[.[] | select(.resultName == "updated" and .station == "wine-bench"
                        and .slot == 1 and .try == 1 and .port == "COM40")] | length == 2' \
    station.record >/dev/null || fail "$name: not two updates of slot 1, try 1 in the record"
  jq -se '[.[] | select(.event == "cycle-end" and .endedBy == "unplug" and .passed)]
          | length == 2' station.record >/dev/null ||
    fail "$name: not two cycles ended by an unplug in the record"
  [ "$failures" -eq 0 ] || sed "s/^/  $name record: /" station.record >&2
}
