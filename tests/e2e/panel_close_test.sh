#!/usr/bin/env bash
# The window manager's close and minimise on the tool panels lose nothing:
# each of DATA, IMPULSE, TIME, VIEW and ORBIT closed through the window manager
# goes away, and one press of its bar button brings it back at its place;
# a panel minimised through the window manager comes back too (with the
# host where the window manager minimises the owner with it, otherwise with
# one press of the bar's button). DATA keeps the loaded project through all
# of it: START then runs it, with no message box. Closing the bar still ends
# the program.
#   panel_close_test.sh PROGRAM_FOLDER
# shellcheck source=tests/e2e/common.sh
. "$(dirname "$0")/common.sh"
# shellcheck source=tests/e2e/wm.sh
. "$(dirname "$0")/wm.sh"

# Bar buttons by panel: the button's client rectangle.
declare -A button=([DATA]="90 10 32 32" [IMPULSE]="124 10 32 32" [TIME]="158 10 32 32"
                   [VIEW]="192 10 32 32" [ORBIT]="226 15 22 22")
# shellcheck disable=SC2086  # the rectangle's four numbers
press() { zv_click "$ZV_BAR" ${button[$1]}; }

zv_start_program
zv_load "Sun-Earth.txt" "$bindir/Projects/Sun-Earth.txt"

for name in DATA IMPULSE TIME VIEW ORBIT; do
  if [ "$name" = DATA ]; then
    w=$ZV_DATA
  else
    press "$name"
    w=$(zv_wait_window "$name dialog" 10) || exit 1
  fi
  zv_wait_mapped "$w" 10
  title=$(xdotool getwindowname "$w")   # DATA's names the loaded file
  before=$(zv_frame_rect "$w")
  zv_wm_close "$w"
  zv_wait_unmapped "$w" 10
  press "$name"
  w=$(zv_wait_window "$title" 10) || exit 1
  expect_eq "$name after its close and one press of its bar button: its place" "$(zv_frame_rect "$w")" "$before"
done

# The window manager's minimise on the TIME panel.
time_panel=$(zv_window_now "TIME dialog") || zv_die "the TIME panel is not shown"
zv_wm_minimise "$time_panel"
zv_wait_unmapped "$time_panel" 10
if xwininfo -id "$ZV_HOST" | grep -q IsViewable; then
  press TIME
else
  # The whole program went: it comes back as from the task bar.
  xdotool windowactivate "$ZV_HOST"
fi
zv_wait_mapped "$time_panel" 10

# DATA still holds the project: START runs it.
view=$(zv_view_rect) || exit 1
zv_grab "$work/view0.png" "$view"
zv_press_start
expect_change "the view after START" "$view" "$work/view0.png" "$work/view1.png" 10
for caption in ZORVANT Zorvant; do
  zv_window_now "$caption" "$ZV_HOST" >/dev/null && zv_die "a message box \"$caption\" came up after START"
done
zv_stop_run

# The bar's own close ends the program.
zv_wm_close "$ZV_BAR"
zv_wait_end "when its bar was closed"
expect_eq "exit code after closing the bar" "$ZV_RC" 1
echo "ok"
