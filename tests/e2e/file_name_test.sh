#!/usr/bin/env bash
# The DATA panel's title and Save's proposed name change only when a Load
# or a Save succeeds. Load a project, then try to load a picture (refused:
# the title still names the project, and Save proposes it, as the
# overwrite question shows); save into a folder that does not exist (the
# error box; the title and the proposal stay); save under a new name (the
# title names it).
#   file_name_test.sh PROGRAM_FOLDER
# shellcheck source=tests/e2e/common.sh
. "$(dirname "$0")/common.sh"

project="$work/my project.txt"
picture=$work/picture.png
cp "$bindir/Projects/Sun-Earth.txt" "$project" || zv_die "no example to copy"
convert -size 16x16 xc:red "$picture" || zv_die "ImageMagick made no picture"
objects=$bindir/Projects/objects.TXT
[ -e "$objects" ] && zv_die "$objects exists before the test; nothing could tell the proposals apart"
# A proposal of objects.TXT would save a new file there: it is removed.
trap 'rm -f "$objects"; zv_cleanup' EXIT

title() { xdotool getwindowname "$ZV_DATA" 2>/dev/null; }

# Save with the proposed name: when it is the project, which exists, the
# program asks before overwriting it; Enter keeps the file (Cancel is the
# default), and nothing is saved.
expect_proposes_project() {
  local when=$1
  zv_save "" -
  zv_wait_window "Critical Warning" 10 "$ZV_HOST" >/dev/null ||
    zv_die "$when: Save did not propose \"$project\" (no overwrite question)"
  zv_answer_box "Critical Warning" Return
  zv_answer_box "ZORVANT" Return   # NOTHING SAVED
  cmp -s "$bindir/Projects/Sun-Earth.txt" "$project" || zv_die "$when: the project was written over"
  expect_eq "the title after the declined overwrite ($when)" "$(title)" "DATA dialog - $project"
}

zv_start_program
zv_load "$project" "$project"

# A picture is no project: refused, and the name stays.
zv_press_load
dlg=$(zv_wait_window "Open Project" 20) || exit 1
zv_wait_active "$dlg" 10
xdotool type --delay 5 -- "$picture"
zv_confirm_dialog "$dlg"
zv_answer_box "ZORVANT" Return   # This is not a project file
expect_eq "the title after a refused Load" "$(title)" "DATA dialog - $project"
zv_grab "$work/after-refused-load.png" "$(zv_rect "$ZV_DATA" 0 0 1024 100)"
expect_proposes_project "after a refused Load"

# A save that fails names nothing.
zv_save "$work/no such folder/saved.txt" -
zv_answer_box "Error" Return     # The project could not be saved: ...
expect_eq "the title after a failed Save" "$(title)" "DATA dialog - $project"
[ -e "$work/no such folder" ] && zv_die "a folder was made for the failed save"
expect_proposes_project "after a failed Save"

# A save that succeeds names its file.
zv_save "$work/saved.txt"
zv_answer_box "ZORVANT" Return   # PROJECT SAVED OK
expect_eq "the title after a Save" "$(title)" "ZORVANT DATA - $work/saved.txt"
[ -f "$work/saved.txt" ] || zv_die "Save wrote no file"
[ -e "$objects" ] && zv_die "a save went to $objects"

end_program
echo "ok"
