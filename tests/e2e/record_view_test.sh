#!/usr/bin/env bash
# The view draws the bodies where DATA has them after every change outside
# a run, with real X input on the Sun-Earth example:
# - UPDATE PROJECT DATA with the Earth moved to Y 5e10, then Reset Project:
#   the view is the loaded project's again, pixel for pixel;
# - at 1 FPS the run goes on well past its last frame; after STOP the view
#   shows the bodies where the run ended, as UPDATE PROJECT DATA (which
#   draws from the fields) then shows them, and LOOK TO OBJ 2 centres the
#   Earth there as it does after UPDATE (trails hidden, so that both
#   pictures hold the bodies alone).
#   record_view_test.sh PROGRAM_FOLDER
# shellcheck source=tests/e2e/common.sh
. "$(dirname "$0")/common.sh"

press_update() { zv_click "$ZV_DATA" 115 68 220 18; }
press_reset() { zv_click "$ZV_DATA" 29 50 32 32; }
press_look_obj2() { zv_click "$ZV_BAR" 330 30 38 20; }

zv_start_program
view=$(zv_view_rect) || exit 1
zv_grab "$work/start-up.png" "$view"
zv_load "Sun-Earth.txt" "$bindir/Projects/Sun-Earth.txt"
zv_pointer_away
# The title comes first in a Load, the view after it.
expect_change "the view after Load" "$view" "$work/start-up.png" "$work/loaded.png" 5
zv_wait_still "$view" "$work/loaded.png"

zv_type_field "$ZV_DATA" 470 65 70 20 "5e10"   # body 2's Y
press_update
expect_change "the view after UPDATE with the Earth moved" "$view" "$work/loaded.png" "$work/moved.png" 5
press_reset
expect_change "the view after Reset" "$view" "$work/moved.png" "$work/reset.png" 5
zv_grab "$work/reset.png" "$view"
expect_same "the view after Reset against the loaded project's" "$work/reset.png" "$work/loaded.png"

# Trails hidden on the VIEW panel, which then goes (it lies over the view).
view_panel=$(zv_show_panel "VIEW dialog" 192 10 32 32) || exit 1
zv_click "$view_panel" 500 30 38 20   # TRAIL
zv_click "$view_panel" 600 10 31 31   # EXIT
zv_wait_unmapped "$view_panel" 10
zv_pointer_away
zv_grab "$work/before-run.png" "$view"

# A run at 1 FPS (the start-up rate), stopped half a second after a frame.
zv_start_run
expect_change "the view at the run's first frame" "$view" "$work/before-run.png" "$work/frame1.png" 10
zv_grab "$work/frame1.png" "$view"
expect_change "the view at a frame of the run" "$view" "$work/frame1.png" "$work/frame2.png" 10
sleep 0.5
zv_stop_run_whole
zv_pointer_away
zv_wait_still "$view" "$work/stopped.png"
press_look_obj2
expect_change "the view after LOOK TO OBJ 2" "$view" "$work/stopped.png" "$work/look.png" 5
zv_grab "$work/look.png" "$view"

# UPDATE takes the untouched fields (the exact state) and draws from them,
# looking at the origin again.
press_update
expect_change "the view after UPDATE" "$view" "$work/look.png" "$work/updated.png" 5
zv_grab "$work/updated.png" "$view"
expect_same "the view after STOP against the bodies drawn from DATA" "$work/stopped.png" "$work/updated.png"
press_look_obj2
expect_change "the view after LOOK TO OBJ 2 again" "$view" "$work/updated.png" "$work/look2.png" 5
zv_grab "$work/look2.png" "$view"
expect_same "LOOK TO OBJ 2 after STOP against LOOK TO OBJ 2 after UPDATE" "$work/look.png" "$work/look2.png"

end_program
echo "ok"
