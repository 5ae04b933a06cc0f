#!/usr/bin/env bash
# The TIMELINE panel with real X input, on the loaded Sun-Earth example: a
# run; the slider's thumb dragged back to the start pauses it there, and the
# DATA panel shows the project's values as the load showed them; dragged to
# the middle it shows another moment; GO ON FROM HERE asks first (Cancel
# changes nothing), then the run goes on from there; Save run... through
# the real save dialog writes an archive zorvant-batch reads; after another
# run, Open run... through the real open dialog brings the saved run back
# at its last moment (the DATA panel as it was at that run's STOP), and
# its start is still the project's; a damaged archive is refused in a box,
# changing nothing.
#   timeline_test.sh PROGRAM_FOLDER
# shellcheck source=tests/e2e/common.sh
. "$(dirname "$0")/common.sh"
# shellcheck source=tests/e2e/menu.sh
. "$(dirname "$0")/menu.sh"

zv_start_program
zv_load "Sun-Earth.txt" "$bindir/Projects/Sun-Earth.txt"
timeline=$(zv_show_panel "TIMELINE dialog" 373 15 22 22) || exit 1
fields=$(zv_rect "$ZV_DATA" 400 45 560 40) || exit 1
step_label=$(zv_rect "$timeline" 716 26 146 15) || exit 1
start_button=$(zv_rect "$ZV_BAR" 6 10 32 32) || exit 1
zv_pointer_away
zv_wait_still "$fields" "$work/fields-start.png"

# The slider's track on the panel: the thumb's middle runs from x 16 to 703
# (the slider at 10, its thumb 5 pixels either side of its middle), y 26.
thumb_y=26
# Drags the thumb from panel x FROM to panel x TO with the real pointer.
drag_thumb() {
  local from=$1 to=$2 x step
  zv_point "$timeline" "$from" "$thumb_y"
  zv_drag_start 1
  step=$(( (to - from) / 6 ))
  for ((x = from + step; (step < 0 && x > to) || (step > 0 && x < to); x += step)); do
    zv_point "$timeline" "$x" "$thumb_y"
  done
  zv_point "$timeline" "$to" "$thumb_y"
  sleep 0.1
  xdotool mouseup 1
}

zv_grab "$work/step0.png" "$step_label"
zv_start_run
expect_change "the TIMELINE panel's step during the run" "$step_label" "$work/step0.png" "$work/step1.png" 10
zv_grab "$work/start-greyed.png" "$start_button"

# Back to the start: the run pauses there, its first state in the fields.
drag_thumb 703 -40
zv_wait_change "$start_button" "$work/start-greyed.png" "$work/start-back.png" 10 ||
  zv_die "dragging the slider did not pause the run (START is still greyed)"
zv_pointer_away
expect_becomes "the DATA fields at the start of the run" "$fields" "$work/fields-start.png" 10

# The middle: another moment.
drag_thumb 16 360
zv_pointer_away
zv_wait_still "$fields" "$work/fields-middle.png"
[ "$(zv_diff "$work/fields-middle.png" "$work/fields-start.png")" -gt 0 ] ||
  zv_die "the middle of the run shows the start's values"

# GO ON FROM HERE asks first; Cancel (the default) changes nothing.
zv_click "$timeline" 868 15 108 22
zv_answer_box "ZORVANT" Escape
zv_pointer_away
expect_becomes "the DATA fields after a cancelled GO ON FROM HERE" "$fields" "$work/fields-middle.png" 5
zv_grab "$work/start-idle.png" "$start_button"
# OK goes on from the moment: the run starts again.
zv_click "$timeline" 868 15 108 22
box=$(zv_wait_window "ZORVANT" 10 "$ZV_HOST") || exit 1
zv_key "$box" "shift+Tab"
xdotool key space
zv_wait_unmapped "$box" 10
zv_wait_change "$start_button" "$work/start-idle.png" "$work/start-going.png" 10 ||
  zv_die "GO ON FROM HERE started no run"
sleep 0.5
zv_stop_run_whole
zv_pointer_away
zv_wait_still "$fields" "$work/fields-end.png"

# Save run... through the real save dialog.
archive="$work/sun earth run.zva"
save_from_menu "$MENU_ROW_SAVE_RUN" "Save Run" "$archive"
zv_answer_box "ZORVANT" Return   # RUN SAVED OK
[ -s "$archive" ] || zv_die "no run archive at $archive"
"$bindir/zorvant-batch" --from-archive "$archive" --at-step 0 >"$work/at0.txt" 2>"$work/at0.err" ||
  zv_die "zorvant-batch cannot read the saved run: $(cat "$work/at0.err")"

# Another run replaces the timeline and moves the bodies on.
zv_start_run
sleep 0.5
zv_stop_run_whole
zv_pointer_away
zv_wait_still "$fields" "$work/fields-other.png"
[ "$(zv_diff "$work/fields-other.png" "$work/fields-end.png")" -gt 0 ] || zv_die "the second run changed nothing"

# A damaged archive is refused in a box and changes nothing.
damaged="$work/damaged.zva"
cp "$archive" "$damaged"
printf '\x55' | dd of="$damaged" bs=1 seek=300 conv=notrunc 2>/dev/null
save_from_menu "$MENU_ROW_OPEN_RUN" "Open Run" "$damaged"
zv_answer_box "Error" Return
zv_pointer_away
expect_becomes "the DATA fields after a damaged archive" "$fields" "$work/fields-other.png" 5

# Open run... brings the saved run back at its last moment.
save_from_menu "$MENU_ROW_OPEN_RUN" "Open Run" "$archive"
zv_pointer_away
expect_becomes "the DATA fields of the opened run (its last moment)" "$fields" "$work/fields-end.png" 10
# Its start is the project's: the history before GO ON FROM HERE was kept.
drag_thumb 703 -40
zv_pointer_away
expect_becomes "the DATA fields at the start of the opened run" "$fields" "$work/fields-start.png" 10

end_program
echo "ok"
