# shellcheck shell=sh
# Pictures of a tmux pane, as a terminal shows it, for the scripts in tools/
# (sourced, POSIX sh, after $root and $session are set):
#   screenshot_begin [BUILD_DIR [OUT_DIR]]  sets $build, $out, $font and a
#       scratch folder $work, loads kvsim-lib.sh, and on exit ends the tmux
#       session, the processes listed in $pids and the scratch folder
#   pane_start COLUMNS ROWS COMMAND [VAR=VALUE...]
#       a shell in a new tmux session of that size, in $work, with the port
#       directory of the script's devices (and the variables given), the
#       screen cleared and COMMAND typed into it
#   render OUT.png                           draws the pane

screenshot_begin() {
  build=$(cd "${1:-$root/build}" && pwd)
  out=${2:-$root/docs/screenshots}
  mkdir -p "$out"
  out=$(cd "$out" && pwd)
  font=${KV_SCREENSHOT_FONT:-IPAGothic}
  work=$(mktemp -d)
  # shellcheck source=tools/kvsim-lib.sh
  . "$root/tools/kvsim-lib.sh"
  pids=
  trap screenshot_cleanup EXIT INT TERM
}

screenshot_cleanup() {
  tmux kill-session -t "${session:?}" 2>/dev/null || true
  for pid in $pids; do
    kill "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}

pane_start() {
  columns=$1 rows=$2 command=$3
  shift 3
  # The picture shows the command as typed; the shell runs it with the port
  # directory of the script's devices.
  tmux new-session -d -s "$session" -x "$columns" -y "$rows" -c "$work" \
    "env KVUPLOADER_PORTS=$work/ports $* PS1='$ ' sh -i"
  tmux send-keys -t "$session" "clear" Enter
  sleep 0.3
  tmux send-keys -t "$session" "$command" Enter
}

render() {
  # The build folder is left out of the command as shown, and the empty rows
  # below the last line are cut.
  tmux capture-pane -p -t "$session" | sed "s|$build/cli/||" |
    awk '{ row[NR] = $0 } NF { last = NR } END { for (i = 1; i <= last; i++) print row[i] }' \
      >"$work/pane.txt"
  # A label per line, stacked: label: reads % as an escape, the policy may
  # forbid @FILE, and one label of many lines can fail to measure.
  target=$1
  set --
  while IFS= read -r line || [ -n "$line" ]; do
    if [ -n "$line" ]; then
      set -- "$@" label:"$(printf '%s' "$line" | sed 's/%/%%/g')"
    else
      set -- "$@" "(" -fill '#1e1e1e' label:x ")"  # a blank line keeps its height
    fi
  done <"$work/pane.txt"
  convert -respect-parentheses -background '#1e1e1e' -fill '#e6e6e6' -font "$font" -pointsize 15 "$@" \
    -gravity west -append -bordercolor '#1e1e1e' -border 12 "$target"
}

