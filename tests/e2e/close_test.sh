#!/usr/bin/env bash
# The other ways out of the real program, taken during a run (START pressed,
# the view moving, END PROGRAM disabled): the window manager's close (Alt+F4)
# on the control bar, and on the render host, each a few times and at a
# different moment of the run. Each ends the process with exit code 1 and
# nothing on standard error but Qt's own lines: the run is stopped and its
# thread waited for on the way out (under AddressSanitizer a thread left
# stepping into a freed record would be reported there).
#   close_test.sh PROGRAM_FOLDER
# shellcheck source=tests/e2e/common.sh
. "$(dirname "$0")/common.sh"

rounds=3
for target in bar host; do
  for ((round = 1; round <= rounds; round++)); do
    zv_start_program
    zv_load "Sun-Earth.txt" "$bindir/Projects/Sun-Earth.txt"
    view=$(zv_view_rect) || exit 1
    zv_grab "$work/view0.png" "$view"
    zv_press_start
    expect_change "the view after START" "$view" "$work/view0.png" "$work/view1.png" 10
    # Later into the run each round.
    sleep "0.$((round * 3))"
    case $target in
      bar) w=$ZV_BAR ;;
      host) w=$ZV_HOST ;;
    esac
    xdotool windowactivate "$w"
    zv_key "$w" alt+F4
    zv_wait_end "when its $target was closed (round $round)"
    expect_eq "exit code after closing the $target during a run (round $round)" "$ZV_RC" 1
    stray=$(zv_stray_stderr)
    [ -z "$stray" ] || zv_die "unexpected standard error after closing the $target (round $round): $stray"
  done
done
echo "ok"
