#!/usr/bin/env bash
# Every shipped example, one after the other in one session of the real
# program: loaded through the open dialog (its name typed), it redraws the
# view and fills the DATA panel; saved unchanged through the save dialog, it
# gives back its own bytes.
#   examples_test.sh PROGRAM_FOLDER
# shellcheck source=tests/e2e/common.sh
. "$(dirname "$0")/common.sh"

shopt -s nullglob
examples=("$bindir"/Projects/*.txt)
[ ${#examples[@]} -ge 1 ] || zv_die "no examples in $bindir/Projects"

zv_start_program
fields=$(zv_rect "$ZV_DATA" 115 45 845 40) || exit 1
view=$(zv_view_rect) || exit 1
zv_grab "$work/fields.png" "$fields"
zv_grab "$work/view.png" "$view"

for example in "${examples[@]}"; do
  name=$(basename "$example")
  zv_load "$name" "$example"
  expect_change "the DATA fields after loading $name" "$fields" "$work/fields.png" "$work/fields-new.png" 5
  expect_change "the view after loading $name" "$view" "$work/view.png" "$work/view-new.png" 5
  zv_grab "$work/fields.png" "$fields"
  zv_grab "$work/view.png" "$view"
  zv_save "$work/$name"
  zv_answer_box "ZORVANT" Return   # PROJECT SAVED OK
  cmp "$example" "$work/$name" >&2 || zv_die "$name loaded and saved unchanged differs from the file"
done

end_program
echo "ok (${#examples[@]} examples)"
