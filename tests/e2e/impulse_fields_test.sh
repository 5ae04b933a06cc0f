#!/usr/bin/env bash
# An impulse given while stopped, with the real pointer and keyboard: on the
# loaded Sun-Earth example, IMPULSE VX 1000 m/s with 5.972e24 kg TO OBJECT 2
# shows in the DATA panel's fields at once (Save writes the struck velocity),
# and START runs the new orbit: the state saved after a run has the energy
# of the struck state, not the example's.
#   impulse_fields_test.sh PROGRAM_FOLDER
# shellcheck source=tests/e2e/common.sh
. "$(dirname "$0")/common.sh"

example=$bindir/Projects/Sun-Earth.txt
# Energy of a project's start state, from the batch runner.
energy() {
  "$bindir/zorvant-batch" "$1" --steps 0 --csv - 2>/dev/null |
    awk -F, 'NR == 1 { for (i = 1; i <= NF; i++) col[$i] = i } NR == 2 { print $col["energy"] }'
}
# |a - b| / |b| below LIMIT.
close_to() {
  awk -v a="$1" -v b="$2" -v lim="$3" 'BEGIN { d = (a - b) / b; if (d < 0) d = -d; exit !(d < lim) }'
}

zv_start_program
zv_load "Sun-Earth.txt" "$example"
impulse=$(zv_show_panel "IMPULSE dialog" 124 10 32 32) || exit 1
zv_type_field "$impulse" 120 36 70 20 "1000"       # VX (m/s)
zv_type_field "$impulse" 330 36 70 20 "5.972e24"   # m (kg)
fields=$(zv_rect "$ZV_DATA" 400 65 560 20) || exit 1   # body 2's row
zv_grab "$work/row0.png" "$fields"
zv_click "$impulse" 10 35 80 20                    # TO OBJECT 2
expect_change "body 2's DATA fields after the impulse" "$fields" "$work/row0.png" "$work/row1.png" 5

# What the fields show is what Save writes: body 2's x velocity has the
# object's momentum in it (5.972e24 kg x 1000 m/s over the Earth's mass).
zv_save "$work/struck.txt"
zv_answer_box "ZORVANT" Return
expect_eq "body 2's x velocity saved after the impulse" "$(sed -n 17p "$work/struck.txt" | tr -d '\r')" \
  '"X VELOCITY",-24797.19'
for n in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 18 19 20 21; do
  expect_eq "record $n, which the impulse does not touch" "$(sed -n "${n}p" "$work/struck.txt")" \
    "$(sed -n "${n}p" "$example")"
done

# START goes on from the struck state.
view=$(zv_view_rect) || exit 1
zv_grab "$work/view0.png" "$view"
zv_start_run
expect_change "the view after START" "$view" "$work/view0.png" "$work/view1.png" 10
zv_stop_run_whole
zv_save "$work/after.txt"
zv_answer_box "ZORVANT" Return
e_example=$(energy "$example")
e_struck=$(energy "$work/struck.txt")
e_after=$(energy "$work/after.txt")
[ -n "$e_example" ] && [ -n "$e_struck" ] && [ -n "$e_after" ] || zv_die "the batch runner cannot read the files"
close_to "$e_struck" "$e_example" 1e-3 && zv_die "the impulse changed the energy by less than 1e-3 ($e_struck J)"
close_to "$e_after" "$e_struck" 1e-5 ||
  zv_die "the run after the impulse has energy $e_after J; the struck state $e_struck J, the example $e_example J"

end_program
echo "ok"
