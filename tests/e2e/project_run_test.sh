#!/usr/bin/env bash
# A user's session with the real program: Load the Sun-Earth example through
# the open dialog, save it unchanged through the save dialog (the example's
# own bytes come back), START with the TIME panel shown (the view and the
# time display keep changing), STOP (both stand still), save the state the
# run reached (a project whose orbit has the example's energy and angular
# momentum), load that file and save it again (the same bytes), and try to
# save over it (the overwrite question's default button keeps the file).
#   project_run_test.sh PROGRAM_FOLDER
# shellcheck source=tests/e2e/common.sh
. "$(dirname "$0")/common.sh"

example=$bindir/Projects/Sun-Earth.txt
[ -f "$example" ] || zv_die "no example $example"
mkdir -p "$work/saved here"
copy="$work/saved here/Sun-Earth copy.txt"
after="$work/saved here/after run.txt"
again="$work/saved here/after run again.txt"

# Energy and z angular momentum of a project's start state, from the batch
# runner (which reads a project as the program does).
energy_and_lz() {
  "$bindir/zorvant-batch" "$1" --steps 0 --csv - 2>/dev/null |
    awk -F, 'NR == 1 { for (i = 1; i <= NF; i++) col[$i] = i }
             NR == 2 { print $col["energy"], $col["lz"] }'
}
# |a - b| / |b| below LIMIT.
close_to() {
  awk -v a="$1" -v b="$2" -v lim="$3" 'BEGIN { d = (a - b) / b; if (d < 0) d = -d; exit !(d < lim) }'
}

zv_start_program
fields=$(zv_rect "$ZV_DATA" 115 45 845 40) || exit 1   # the time step ... body 2's density
view=$(zv_view_rect) || exit 1
zv_grab "$work/fields0.png" "$fields"
zv_grab "$work/view0.png" "$view"

# Load: the typed name is looked up in the dialog's folder, Projects/.
zv_load "Sun-Earth.txt" "$example"
expect_change "the DATA fields after Load" "$fields" "$work/fields0.png" "$work/fields1.png" 5
expect_change "the view after Load" "$view" "$work/view0.png" "$work/view1.png" 5

# Saved unchanged, the example comes back byte for byte.
zv_save "$copy"
zv_answer_box "ZORVANT" Return   # PROJECT SAVED OK
[ -f "$copy" ] || zv_die "Save wrote no file \"$copy\""
cmp "$example" "$copy" >&2 || zv_die "the loaded example saved unchanged differs from the example"

# START with the TIME panel shown: the view and the time display move on.
zv_press_show_time
time_panel=$(zv_wait_window "TIME dialog" 10) || exit 1
clock=$(zv_rect "$time_panel" 175 8 100 20) || exit 1
zv_grab "$work/clock0.png" "$clock"
zv_grab "$work/run0.png" "$view"
zv_press_start
expect_change "the view after START" "$view" "$work/run0.png" "$work/run1.png" 10
expect_change "the view a frame later" "$view" "$work/run1.png" "$work/run2.png" 5
[ "$(zv_yellow "$work/run2.png")" -gt 0 ] || zv_die "the running view shows no trail"
expect_change "the time display during the run" "$clock" "$work/clock0.png" "$work/clock1.png" 5
zv_grab "$work/clock1.png" "$clock"
expect_change "the time display a frame later" "$clock" "$work/clock1.png" "$work/clock2.png" 5

# STOP: the frame timer stops, so nothing moves for longer than a frame (1 s).
zv_stop_run
zv_grab "$work/stop0.png" "$view"
zv_grab "$work/stopclock0.png" "$clock"
sleep 1.5
zv_grab "$work/stop1.png" "$view"
zv_grab "$work/stopclock1.png" "$clock"
expect_same "the view after STOP" "$work/stop0.png" "$work/stop1.png"
expect_same "the time display after STOP" "$work/stopclock0.png" "$work/stopclock1.png"

# Save the state the run reached.
zv_save "$after"
zv_answer_box "ZORVANT" Return
[ -f "$after" ] || zv_die "Save wrote no file \"$after\""
expect_eq "records in the saved file" "$(tr -cd '\n' <"$after" | wc -c)" 21
expect_eq "line ends in the saved file" "$(tr -cd '\r' <"$after" | wc -c)" 21
expect_eq "keys in the saved file" "$(cut -d, -f1 "$after" | md5sum)" "$(cut -d, -f1 "$example" | md5sum)"
# Time step, viewer distance, masses and densities are the example's ...
for n in 1 2 3 4 11 12 13 20 21; do
  expect_eq "record $n of the saved file" "$(sed -n "${n}p" "$after")" "$(sed -n "${n}p" "$example")"
done
# ... the bodies have moved on their orbit.
cmp -s <(sed -n '5,10p;14,19p' "$after") <(sed -n '5,10p;14,19p' "$example") &&
  zv_die "the saved positions and velocities are the example's: the run did not move the bodies"
read -r e0 l0 < <(energy_and_lz "$example")
read -r e1 l1 < <(energy_and_lz "$after")
[ -n "$e0" ] && [ -n "$e1" ] || zv_die "the batch runner cannot read the files"
close_to "$e1" "$e0" 1e-5 || zv_die "energy of the saved state $e1 J, the example's $e0 J"
close_to "$l1" "$l0" 1e-5 || zv_die "angular momentum of the saved state $l1, the example's $l0"

# The saved state loaded and saved again gives the same bytes.
zv_load "$after" "$after"
zv_save "$again"
zv_answer_box "ZORVANT" Return
cmp "$after" "$again" >&2 || zv_die "a saved project loaded and saved again changed"

# Saving over an existing file asks first; its default button (Enter) is
# Cancel, which saves nothing.
cp "$after" "$work/before.txt"
zv_save "$after" -
zv_answer_box "Critical Warning" Return
zv_answer_box "ZORVANT" Return   # NOTHING SAVED
cmp "$work/before.txt" "$after" >&2 || zv_die "the file was written although the overwrite was cancelled"
expect_eq "the title after a declined overwrite" "$(xdotool getwindowname "$ZV_DATA")" "ZORVANT DATA - $again"

end_program
echo "ok"
