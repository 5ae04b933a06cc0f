#!/usr/bin/env bash
# A time step of 0 typed into DATA, with real X input: START says that it
# runs at 1 s in a box captioned "Zorvant" (as a density of 0 does), the
# field shows the 1 during the run, and Save after STOP writes dt 1.
#   zero_dt_test.sh PROGRAM_FOLDER
# shellcheck source=tests/e2e/common.sh
. "$(dirname "$0")/common.sh"

zv_start_program
zv_load "Sun-Earth.txt" "$bindir/Projects/Sun-Earth.txt"
zv_type_field "$ZV_DATA" 115 45 100 20 "0"   # dt
dt_field=$(zv_rect "$ZV_DATA" 115 45 100 20) || exit 1
zv_pointer_away
zv_grab "$work/dt0.png" "$dt_field"
zv_press_start
zv_answer_box "Zorvant" Return
expect_change "the time step field after START" "$dt_field" "$work/dt0.png" "$work/dt1.png" 5
zv_stop_run_whole
zv_save "$work/after.txt"
zv_answer_box "ZORVANT" Return
expect_eq "the time step saved after the run" "$(sed -n 2p "$work/after.txt" | tr -d '\r')" '"dt",1'

end_program
echo "ok"
