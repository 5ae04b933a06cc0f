#!/usr/bin/env bash
# The TIME panel's display shows the clock whenever it is on the screen,
# with real X input on the Sun-Earth example:
# - stopped, a unit button shows the time in that unit at once, and TIME=0
#   shows the clock at 0 at once (as at start-up);
# - shown again after a run during which it was hidden, it shows the time
#   that run reached, not what it showed before;
# - at 0 FPS (OFF) the display and the ORBIT panel's steps move during the
#   run, and after STOP the display stays at the run's end.
#   time_readout_test.sh PROGRAM_FOLDER
# shellcheck source=tests/e2e/common.sh
. "$(dirname "$0")/common.sh"

zv_start_program
zv_load "Sun-Earth.txt" "$bindir/Projects/Sun-Earth.txt"
time_panel=$(zv_show_panel "TIME dialog" 158 10 32 32) || exit 1
clock=$(zv_rect "$time_panel" 175 8 100 20) || exit 1
zv_pointer_away
zv_grab "$work/zero-s.png" "$clock"

# Stopped: the unit buttons, the clock at 0.
zv_click "$time_panel" 71 30 30 20   # h
expect_change "the display after the h button while stopped" "$clock" "$work/zero-s.png" "$work/zero-h.png" 5
zv_click "$time_panel" 41 30 30 20   # s
expect_change "the display after the s button" "$clock" "$work/zero-h.png" "$work/zero-s-again.png" 5
expect_same "the display in seconds again" "$work/zero-s-again.png" "$work/zero-s.png"

zv_start_run
expect_change "the display during a run" "$clock" "$work/zero-s.png" "$work/run.png" 10
zv_stop_run_whole
zv_grab "$work/stopped.png" "$clock"
zv_click "$time_panel" 175 30 100 20   # TIME=0
expect_change "the display after TIME=0 while stopped" "$clock" "$work/stopped.png" "$work/reset.png" 5
expect_same "the display after TIME=0 (the clock at 0)" "$work/reset.png" "$work/zero-s.png"

# Hidden during a run, shown again after it.
zv_start_run
expect_change "the display during the second run" "$clock" "$work/zero-s.png" "$work/run2.png" 10
zv_stop_run_whole
zv_grab "$work/before-hiding.png" "$clock"
zv_click "$ZV_BAR" 158 10 32 32   # hide TIME
zv_wait_unmapped "$time_panel" 10
view=$(zv_view_rect) || exit 1
zv_grab "$work/view-stopped.png" "$view"
zv_start_run
expect_change "the view during the run with TIME hidden" "$view" "$work/view-stopped.png" "$work/view-run.png" 10
zv_stop_run_whole
zv_click "$ZV_BAR" 158 10 32 32   # show TIME
time_panel=$(zv_wait_window "TIME dialog" 10) || exit 1
zv_pointer_away
zv_grab "$work/shown-again.png" "$clock"
[ "$(zv_diff "$work/shown-again.png" "$work/before-hiding.png")" -gt 0 ] ||
  zv_die "shown again, the display shows the time from before the run it missed"

# 0 FPS (OFF): five presses of CHANGE FPS from 1 FPS.
fps_label=$(zv_rect "$ZV_BAR" 400 8 80 15) || exit 1
for n in 1 2 3 4 5; do   # each press waited for: 2, 5, 10, 20, 0 FPS (OFF)
  zv_grab "$work/fps.png" "$fps_label"
  zv_press_fps
  expect_change "the frame rate after press $n of CHANGE FPS" "$fps_label" "$work/fps.png" "$work/fps$n.png" 5
done
orbit=$(zv_show_panel "ORBIT dialog" 226 15 22 22) || exit 1
steps=$(zv_rect "$orbit" 114 130 108 15) || exit 1   # the RUN group's "steps" value
zv_click "$time_panel" 175 30 100 20   # TIME=0
expect_change "the display after TIME=0" "$clock" "$work/shown-again.png" "$work/off-zero.png" 5
zv_grab "$work/steps0.png" "$steps"
zv_start_run
expect_change "the display during a run at 0 FPS" "$clock" "$work/off-zero.png" "$work/off-run1.png" 10
expect_change "the display a moment later at 0 FPS" "$clock" "$work/off-run1.png" "$work/off-run2.png" 10
expect_change "the ORBIT panel's steps during a run at 0 FPS" "$steps" "$work/steps0.png" "$work/steps1.png" 10
zv_stop_run_whole
zv_grab "$work/off-stopped.png" "$clock"
sleep 1
zv_grab "$work/off-later.png" "$clock"
expect_same "the display after STOP at 0 FPS" "$work/off-later.png" "$work/off-stopped.png"

end_program
echo "ok"
