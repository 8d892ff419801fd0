# shellcheck shell=bash disable=SC2154 # wine, wineserver, work, cross come from run.sh
# The window program at 96 and 144 dpi under Wine: started on a screen of
# each scale, and told that its window moved to a monitor of the other
# (WM_DPICHANGED, sent by win_ctl.exe), it scales its main window by the new
# DPI over the old, controls and fonts with it. Sourced by run.sh after
# gui_checks.sh (uses its ctl, shoot, main_title and display); the pictures
# (windows-dpi-*.png) are for a person to look at: text that fits its
# controls, nothing cut off.

# The main window's frame as "W H".
main_size() {
  local w h
  IFS='x+' read -r w h _ <<<"$(ctl rect "$main_title" 1003)"
  echo "$w $h"
}

# near ACTUAL EXPECTED: within 3 % (the frame's borders do not scale).
near() { [ $(($1 * 100)) -ge $(($2 * 97)) ] && [ $(($1 * 100)) -le $(($2 * 103)) ]; }

# dpi_round DPI OTHER: the program started at DPI, moved to OTHER and back;
# the window's width at DPI in dpi_width.
dpi_round() {
  local dpi=$1 other=$2 w h w2 h2 w3 h3 gui_pid
  "$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f \
    </dev/null >/dev/null 2>&1
  "$wineserver" -k 2>/dev/null || true
  "$wineserver" -w 2>/dev/null || true
  (cd "$work" && exec "$wine" "$gui_exe" </dev/null >/dev/null 2>&1) &
  gui_pid=$!
  sleep 3
  ctl wait "$main_title" 1003 60 || { fail "dpi $dpi: the main window did not open"; return; }
  read -r w h <<<"$(main_size)"
  shoot "$main_title" 1003 "windows-dpi-$dpi"
  ctl dpi "$main_title" 1003 "$other" || fail "dpi $dpi: WM_DPICHANGED was not taken"
  sleep 0.5
  read -r w2 h2 <<<"$(main_size)"
  { near "$w2" $((w * other / dpi)) && near "$h2" $((h * other / dpi)); } ||
    fail "dpi $dpi: moved to $other dpi, ${w}x$h became ${w2}x$h2"
  shoot "$main_title" 1003 "windows-dpi-$dpi-moved-to-$other"
  ctl dpi "$main_title" 1003 "$dpi"
  sleep 0.5
  read -r w3 h3 <<<"$(main_size)"
  { near "$w3" "$w" && near "$h3" "$h"; } || fail "dpi $dpi: back from $other dpi, ${w}x$h became ${w3}x$h3"
  ctl click "$main_title" 2
  wait "$gui_pid" || fail "dpi $dpi: kvuploader.exe ended with $?"
  echo "dpi $dpi: main window ${w}x$h, ${w2}x$h2 at $other dpi, ${w3}x$h3 back at $dpi"
  dpi_width=$w
}

dpi_checks() {
  local w96 w144 dpi_width=
  dpi_round 96 144
  w96=$dpi_width
  dpi_round 144 96
  w144=$dpi_width
  # Started at 144 dpi, the window is laid out about half as large again: the
  # dialog manager lays it out in units of its font, whose size at 144 dpi is
  # not exactly 1.5 times that at 96 (883 px against 564 under Wine 8).
  { [[ $w96 =~ ^[0-9]+$ && $w144 =~ ^[0-9]+$ ]] && [ $((w144 * 10)) -ge $((w96 * 14)) ] &&
    [ $((w144 * 10)) -le $((w96 * 16)) ]; } ||
    fail "dpi: the main window is $w96 px wide at 96 dpi and $w144 px at 144 dpi"
  "$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f \
    </dev/null >/dev/null 2>&1
}
