#!/usr/bin/env bash
# A burn planned in the MANOEUVRE panel with the real pointer and keyboard:
# the bar's small MANOEUVRE button shows the panel; choosing APOAPSIS and
# typing a prograde dv shows the preview (its figures in the panel, the
# orbit after the burn as a ghost in the view); a letter in the field is
# refused by a box that names it; APPLY lists the burn; START runs it, the
# run applies it at the next apoapsis (the list is empty again) and the
# ORBIT panel shows the new orbit's a and e.
#   manoeuvre_test.sh PROGRAM_FOLDER [SHOTS]
# SHOTS: a folder for pictures of the panel and its preview in both themes.
# shellcheck source=tests/e2e/common.sh
. "$(dirname "$0")/common.sh"
# shellcheck source=tests/e2e/wm.sh
. "$(dirname "$0")/wm.sh"
shots=${2:-}

# The comet example at an hour a step: from its apoapsis the next one is
# one orbit (some 130000 steps) ahead.
project=$work/comet.txt
sed 's/^"dt",2.811/"dt",3600/' "$bindir/Projects/Comet.txt" >"$project" || zv_die "cannot write $project"
grep -q '^"dt",3600' "$project" || zv_die "the comet example has no dt line to change"

zv_start_program
zv_load "$project" "$project"
man=$(zv_show_panel "MANOEUVRE dialog" 575 15 22 22) || exit 1
zv_wait_mapped "$man" 10
orbit=$(zv_show_panel "ORBIT dialog" 226 15 22 22) || exit 1
zv_wait_mapped "$orbit" 10
zv_pointer_away

preview=$(zv_rect "$man" 10 98 410 76) || exit 1
list=$(zv_rect "$man" 10 298 330 60) || exit 1
elements=$(zv_rect "$orbit" 340 22 108 33) || exit 1
view=$(zv_view_rect) || exit 1
zv_wait_still "$list" "$work/list-empty.png"
zv_wait_still "$elements" "$work/elements-before.png"

# A burn of 0 at now: the preview shows the orbit as it is.
zv_wait_still "$preview" "$work/preview-0.png"
zv_wait_still "$view" "$work/view-0.png"
zv_click "$man" 128 48 68 20  # APOAPSIS
zv_type_field "$man" 10 22 90 20 "900"
zv_pointer_away
expect_change "the preview after typing 900" "$preview" "$work/preview-0.png" "$work/preview-900.png" 10
zv_wait_still "$preview" "$work/preview-900.png"
zv_wait_still "$view" "$work/view-900.png"
n=$(zv_diff "$work/view-0.png" "$work/view-900.png")
[ "$n" -gt 200 ] || zv_die "the view shows no ghost of the orbit after the burn ($n pixels changed)"
if [ -n "$shots" ]; then
  mkdir -p "$shots"
  zv_grab "$shots/manoeuvre_preview_theme0.png"
fi

# A field that is not a number: APPLY is refused by a box naming it.
zv_type_field "$man" 105 22 90 20 "abc"
zv_click "$man" 10 180 90 22  # APPLY
zv_answer_box "ZORVANT" Return
zv_pointer_away
zv_wait_still "$list" "$work/list-refused.png"
expect_same "the list after a refused APPLY" "$work/list-empty.png" "$work/list-refused.png"
zv_type_field "$man" 105 22 90 20 "0"

zv_click "$man" 10 180 90 22  # APPLY
zv_pointer_away
expect_change "the list after APPLY" "$list" "$work/list-empty.png" "$work/list-one.png" 10
zv_wait_still "$elements" "$work/elements-applied.png"
expect_same "the ORBIT panel before the run" "$work/elements-before.png" "$work/elements-applied.png"

zv_start_run
zv_pointer_away
# The burn came: the list is empty again, and the orbit is another.
expect_becomes "the list once the burn came" "$list" "$work/list-empty.png" 60
zv_stop_run_whole
zv_pointer_away
zv_wait_still "$elements" "$work/elements-after.png"
n=$(zv_diff "$work/elements-before.png" "$work/elements-after.png")
[ "$n" -gt 20 ] || zv_die "the ORBIT panel's a and e did not change with the burn ($n pixels)"

if [ -n "$shots" ]; then
  zv_grab "$shots/manoeuvre_after_run_theme0.png"
  zv_click "$ZV_BAR" 506 10 31 31  # THEME
  zv_pointer_away
  zv_type_field "$man" 10 22 90 20 "-700"
  zv_pointer_away
  sleep 1
  zv_grab "$shots/manoeuvre_preview_theme1.png"
fi

end_program
echo "ok"
