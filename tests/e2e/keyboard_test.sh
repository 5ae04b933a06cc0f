#!/usr/bin/env bash
# A session with the keyboard alone (no pointer move, no click): F6 from the
# view into the bar and on to the DATA panel, Space on Load, the example's
# name typed into the open dialog, F5 starts the run, Alt+T shows the TIME
# panel, Shift+F5 stops it; F6 back to the bar, the arrows to CHANGE FPS
# (the focused button wears its band), Enter changes the rate; F6 to the
# view, an arrow turns it; Shift+F10 opens the view's menu, Up and Enter
# choose High contrast; Ctrl+Q ends the program. Started again, the program
# is in high contrast as it was left, and Ctrl+Q ends it again.
#   keyboard_test.sh PROGRAM_FOLDER
# shellcheck source=tests/e2e/common.sh
. "$(dirname "$0")/common.sh"

# A configuration folder of the test's own: none of the user's choices.
export XDG_CONFIG_HOME=$work/config
example=$bindir/Projects/Sun-Earth.txt

# Presses KEY in whichever of the program's windows is active.
key() {
  local active
  active=$(xdotool getactivewindow 2>/dev/null)
  kill -0 "$ZV_PID" 2>/dev/null || zv_die "the program ended before \"$1\""
  [ -n "$active" ] || zv_die "no window has the focus for \"$1\""
  xdotool key --clearmodifiers "$1"
}

# Waits up to 10 s until one of the program's windows has the focus.
wait_ours() {
  local end
  end=$(( $(zv_ms) + 10000 ))
  until [ "$(xdotool getactivewindow getwindowpid 2>/dev/null)" = "$ZV_PID" ]; do
    [ "$(zv_ms)" -lt "$end" ] || zv_die "none of the program's windows has the focus"
    sleep 0.05
  done
}

# F6 until window W is the active one (each F6 goes on to the next shown
# window of the program, onto its first control), at least one, at most
# eight.
f6_to() {
  local w=$1 before end
  for _ in 1 2 3 4 5 6 7 8; do
    before=$(xdotool getactivewindow 2>/dev/null)
    key F6
    # Each press is seen through before the next: a busy window manager
    # can take its time to activate the next window.
    end=$(( $(zv_ms) + 5000 ))
    while [ "$(xdotool getactivewindow 2>/dev/null)" = "$before" ] && [ "$(zv_ms)" -lt "$end" ]; do
      sleep 0.05
    done
    [ "$(xdotool getactivewindow 2>/dev/null)" = "$w" ] && return 0
  done
  [ "$(xdotool getactivewindow 2>/dev/null)" = "$w" ] ||
    zv_die "eight presses of F6 did not reach window $w ($(xdotool getwindowname "$w" 2>/dev/null))"
}

# Waits up to 10 s until GEOMETRY differs from the picture REF (file).
changes() { expect_change "$1" "$2" "$3" "$4" 10; }

zv_start_program
# Nothing the pointer does may matter: it rests off every window.
zv_move 1900 1060
# Start-up leaves the focus in the view.
zv_wait_active "$ZV_HOST" 10

# F6: into the bar, and on to the DATA panel, onto Load; Space opens it.
key F6
zv_wait_active "$ZV_BAR" 10
key F6
zv_wait_active "$ZV_DATA" 10
key space
dlg=$(zv_wait_window "Open Project" 20) || exit 1
zv_wait_active "$dlg" 10
xdotool type --delay 5 -- "Sun-Earth.txt"
zv_confirm_dialog "$dlg"
zv_wait_title "$ZV_DATA" "DATA dialog - $example" 10

# F5 starts the run wherever the focus is: START greys and the view moves.
start=$(zv_rect "$ZV_BAR" 6 10 32 32) || exit 1
view=$(zv_view_rect) || exit 1
zv_grab "$work/start-idle.png" "$start"
zv_grab "$work/view0.png" "$view"
wait_ours
key F5
changes "START after F5" "$start" "$work/start-idle.png" "$work/start-run.png"
changes "the view after F5" "$view" "$work/view0.png" "$work/view1.png"
[ "$(zv_yellow "$work/view1.png")" -gt 0 ] || zv_die "the running view shows no trail"

# Alt+T shows the TIME panel; its clock runs.
key alt+t
time_panel=$(zv_wait_window "TIME dialog" 10) || exit 1
clock=$(zv_rect "$time_panel" 175 8 100 20) || exit 1
zv_grab "$work/clock0.png" "$clock"
changes "the time display during the run" "$clock" "$work/clock0.png" "$work/clock1.png"

# Shift+F5 stops it: START as before the run.
key shift+F5
end=$(( $(zv_ms) + 10000 ))
until zv_grab "$work/start-now.png" "$start" && [ "$(zv_diff "$work/start-idle.png" "$work/start-now.png")" -eq 0 ]; do
  [ "$(zv_ms)" -lt "$end" ] || zv_die "START does not look as before the run after Shift+F5"
  sleep 0.1
done

# Into the bar, onto START; the arrows round to CHANGE FPS (back over END
# PROGRAM, MANOEUVRE, FULL SCREEN and THEME), which then shows the band;
# Enter: the next rate.
fps=$(zv_rect "$ZV_BAR" 400 30 80 20) || exit 1
label=$(zv_rect "$ZV_BAR" 400 8 80 15) || exit 1
zv_grab "$work/fps0.png" "$fps"
zv_grab "$work/label0.png" "$label"
f6_to "$ZV_BAR"
for k in Left Left Left Left Left; do key "$k"; done
changes "CHANGE FPS when the arrows reach it (the focus band)" "$fps" "$work/fps0.png" "$work/fps1.png"
key Return
changes "the frame-rate label after Enter on CHANGE FPS" "$label" "$work/label0.png" "$work/label1.png"

# F6 on to the view (through the shown DATA and TIME panels); an arrow
# turns it.
f6_to "$ZV_HOST"
zv_grab "$work/turn0.png" "$view"
key Left
changes "the view after Left" "$view" "$work/turn0.png" "$work/turn1.png"

# The view's menu from the keyboard: Up from its top comes round to its
# last item, High contrast. The bar loses its picture for plain black.
backdrop=$(zv_rect "$ZV_BAR" 300 58 40 5) || exit 1
zv_grab "$work/backdrop0.png" "$backdrop"
key shift+F10
menu_seen=0
for _ in $(seq 1 100); do
  for w in $(xdotool search --all --onlyvisible --pid "$ZV_PID" --name '' 2>/dev/null); do
    [[ $(xwininfo -id "$w" 2>/dev/null) == *'Override Redirect State: yes'* ]] && menu_seen=1
  done
  [ "$menu_seen" = 1 ] && break
  sleep 0.05
done
[ "$menu_seen" = 1 ] || zv_die "Shift+F10 opened no menu in the view"
xdotool key Up
xdotool key Return
changes "the bar after High contrast" "$backdrop" "$work/backdrop0.png" "$work/backdrop1.png"
[ "$(convert "$work/backdrop1.png" -format '%[fx:maxima.r+maxima.g+maxima.b]' info:)" = 0 ] ||
  zv_die "the bar's background is not plain black in high contrast"

# Ctrl+Q: END PROGRAM.
zv_wait_active "$ZV_HOST" 10
key ctrl+q
zv_wait_end "after Ctrl+Q"
expect_eq "exit code after Ctrl+Q" "$ZV_RC" 1

# The next run starts in high contrast, as it was left.
zv_start_program
zv_move 1900 1060
zv_wait_active "$ZV_HOST" 10
backdrop=$(zv_rect "$ZV_BAR" 300 58 40 5) || exit 1
end=$(( $(zv_ms) + 10000 ))
until zv_grab "$work/backdrop2.png" "$backdrop" &&
  [ "$(convert "$work/backdrop2.png" -format '%[fx:maxima.r+maxima.g+maxima.b]' info:)" = 0 ]; do
  [ "$(zv_ms)" -lt "$end" ] || zv_die "the next run did not start in high contrast"
  sleep 0.1
done
key ctrl+q
zv_wait_end "after Ctrl+Q in the second run"
expect_eq "exit code after Ctrl+Q" "$ZV_RC" 1
stray=$(zv_stray_stderr)
[ -z "$stray" ] || zv_die "unexpected standard error: $stray"
echo "ok"
