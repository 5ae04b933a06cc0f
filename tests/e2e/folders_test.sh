#!/usr/bin/env bash
# The file dialogs remember where the user was, for the session and between
# runs, and Save never proposes a shipped example: through the real dialogs.
#   folders_test.sh PROGRAM_FOLDER
# 1. Load opens in the examples; Save of a loaded example proposes the
#    user's documents folder, and the example stays as shipped.
# 2. After a Load from another folder, the next Load opens there: a bare
#    name typed into the dialog is a file of that folder.
# 3. So does the first Load of the next run (the same user's settings).
# shellcheck source=tests/e2e/common.sh
. "$(dirname "$0")/common.sh"
# shellcheck source=tests/e2e/wm.sh
. "$(dirname "$0")/wm.sh"

[ -n "${XDG_CONFIG_HOME:-}" ] || zv_die "needs a configuration folder of its own (tools/with-display.sh gives one)"
docs="$work/my documents"
mkdir -p "$docs" "$work/my projects"
echo "XDG_DOCUMENTS_DIR=\"$docs\"" >"$XDG_CONFIG_HOME/user-dirs.dirs"
cp "$bindir/Projects/Earth-Moon.txt" "$work/my projects/Earth-Moon.txt"
cp "$bindir/Projects/Comet.txt" "$work/my projects/Only Here.txt"
shipped=$(cksum <"$bindir/Projects/Sun-Earth.txt")

zv_start_program
# 1.
zv_load "Sun-Earth.txt" "$bindir/Projects/Sun-Earth.txt"
zv_save "" "$docs/Sun-Earth.txt"
zv_answer_box "ZORVANT" Return
[ -s "$docs/Sun-Earth.txt" ] || zv_die "nothing saved in the documents folder"
expect_eq "the shipped example after Save" "$(cksum <"$bindir/Projects/Sun-Earth.txt")" "$shipped"
# 2.
zv_load "$work/my projects/Earth-Moon.txt" "$work/my projects/Earth-Moon.txt"
zv_load "Only Here.txt" "$work/my projects/Only Here.txt"
end_program
# 3.
zv_start_program
zv_load "Only Here.txt" "$work/my projects/Only Here.txt"
end_program
echo "ok"
