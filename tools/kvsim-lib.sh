# shellcheck shell=sh
# Runs a simulated device for the scripts in tools/ (sourced, POSIX sh):
#   kvsim_start KVSIM LINK OUTPUT [OPTIONS...]   starts KVSIM --link LINK OPTIONS
#       with its output in OUTPUT and returns once the device is up
#       (LINK leads to its terminal); its process id is then in $kvsim_pid
#   kvsim_stop                                    ends it, if it still runs
# kvsim_stop belongs in the script's exit trap.

kvsim_pid=

kvsim_start() {
  kvsim_bin=$1 kvsim_link=$2 kvsim_out=$3
  shift 3
  "$kvsim_bin" --link "$kvsim_link" "$@" >"$kvsim_out" 2>&1 &
  kvsim_pid=$!
  kvsim_tries=0
  # The terminal's path is printed once the link is made.
  until [ -e "$kvsim_link" ] && [ -s "$kvsim_out" ]; do
    kvsim_tries=$((kvsim_tries + 1))
    if [ "$kvsim_tries" -gt 100 ] || ! kill -0 "$kvsim_pid" 2>/dev/null; then
      echo "kvsim did not come up:" >&2
      cat "$kvsim_out" >&2
      return 1
    fi
    sleep 0.05
  done
}

kvsim_stop() {
  if [ -n "$kvsim_pid" ]; then
    kill "$kvsim_pid" 2>/dev/null || true
    wait "$kvsim_pid" 2>/dev/null || true
    kvsim_pid=
  fi
}
