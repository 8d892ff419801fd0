# shellcheck shell=sh
# Draws a tmux pane as a picture, as a terminal shows it, for the scripts in
# tools/ (sourced, POSIX sh). Needs $session (the tmux session), $build (left
# out of the command as shown), $work (a scratch folder) and $font.
#   render OUT.png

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

