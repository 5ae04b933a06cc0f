#!/usr/bin/env bash
# A loaded project starts its clock at 0, with real X input: after a run of
# Sun-Earth the TIME panel shows its time; loading Earth-Moon brings the
# display back to the clock at start-up, and the samples of Earth-Moon's
# run, exported through the view menu and the real save dialog, start at
# step 0 and time 0, as zorvant-batch's do.
#   load_clock_test.sh PROGRAM_FOLDER
# shellcheck source=tests/e2e/common.sh
. "$(dirname "$0")/common.sh"
# shellcheck source=tests/e2e/menu.sh
. "$(dirname "$0")/menu.sh"

zv_start_program
time_panel=$(zv_show_panel "TIME dialog" 158 10 32 32) || exit 1
clock=$(zv_rect "$time_panel" 175 8 100 20) || exit 1
zv_grab "$work/clock-start.png" "$clock"

zv_load "Sun-Earth.txt" "$bindir/Projects/Sun-Earth.txt"
zv_start_run
expect_change "the time display during the Sun-Earth run" "$clock" "$work/clock-start.png" "$work/clock-run.png" 10
zv_stop_run_whole
zv_grab "$work/clock-stopped.png" "$clock"
[ "$(zv_diff "$work/clock-stopped.png" "$work/clock-start.png")" -gt 0 ] || zv_die "no time shown after the run"

zv_load "Earth-Moon.txt" "$bindir/Projects/Earth-Moon.txt"
# The title comes first in a Load, the fields and the display after it.
expect_becomes "the time display after loading Earth-Moon (its clock at 0)" "$clock" "$work/clock-start.png" 5

zv_start_run
expect_change "the time display during the Earth-Moon run" "$clock" "$work/clock-start.png" "$work/clock-run2.png" 10
zv_stop_run_whole

# Export samples... (the menu's fourth row) through the real dialog.
csv="$work/earth moon.csv"
save_from_menu "$MENU_ROW_EXPORT" "Export Samples" "$csv"
zv_answer_box "ZORVANT" Return   # SAMPLES SAVED OK
[ -f "$csv" ] || zv_die "no samples at $csv"
first=$(awk -F, 'NR == 1 { for (i = 1; i <= NF; i++) col[$i] = i } NR == 2 { print $col["step"], $col["time"] }' "$csv")
expect_eq "the first sample's step and time" "$first" "0 0"

end_program
echo "ok"
