#!/usr/bin/env bash
# Projects made by hand in the real program, with the real keyboard and the
# real save dialog, from a copy of the program folder (so its Projects/
# folder may be written):
# - Save right after start-up: a density message for each body (their
#   fields still read 0), then the dialog, which opens in Projects/ and
#   proposes objects.TXT; Enter writes the start-up values there.
# - Values typed into the DATA panel's fields and saved: the file holds
#   them at the kept precision, in the file's number form.
#   typing_test.sh PROGRAM_FOLDER
# shellcheck source=tests/e2e/common.sh
. "$(dirname "$0")/common.sh"

app=$work/app
mkdir -p "$app"
cp "$bindir/zorvant" "$bindir/def_1.bmp" "$bindir/def_2.bmp" "$app/" || zv_die "cannot copy the program"
cp -r "$bindir/Projects" "$app/" || zv_die "cannot copy the examples"
rm -f "$app"/Projects/objects.*

# A project file from its records, each ended by CR LF.
project() { printf '%s\r\n' "$@"; }

# Replaces the text of the DATA field at client rectangle (X, Y, W, H) by TEXT.
type_field() { zv_type_field "$ZV_DATA" "$@"; }

zv_start "$app/zorvant" "$work"

zv_save "" "$app/Projects/objects.TXT" 2
zv_answer_box "ZORVANT" Return   # PROJECT SAVED OK
project '"PROJECT NAME",""' '"dt",1' '"VIEWER POS",1' \
  '"OBJECT ",1' '"X POS",0' '"Y POS",0' '"Z POS",0' '"X VELOCITY",0' '"Y VELOCITY",0' '"Z VELOCITY",0' '"MASS",0' '"DENSITY",1' \
  '"OBJECT ",2' '"X POS",0' '"Y POS",0' '"Z POS",0' '"X VELOCITY",0' '"Y VELOCITY",0' '"Z VELOCITY",0' '"MASS",0' '"DENSITY",1' \
  >"$work/expected-start.txt"
[ -f "$app/Projects/objects.TXT" ] || zv_die "Save with the proposed name wrote no Projects/objects.TXT"
cmp "$work/expected-start.txt" "$app/Projects/objects.TXT" >&2 || zv_die "the start-up values saved wrong"

# A star and a planet, typed as a user would (rounding, exponents, a
# negative value below 1).
type_field 115 45 100 20 "3600"        # dt
type_field 235 45 100 20 "4.5e11"      # viewer distance
type_field 820 45 70 20 "1.989e30"     # body 1: mass
type_field 890 45 70 20 "1408"         #         density
type_field 400 65 70 20 "1.4960e11"    # body 2: X
type_field 680 65 70 20 "29780.4"      #         VY
type_field 750 65 70 20 "-3.5e-7"      #         VZ
type_field 820 65 70 20 "5.97219e24"   #         mass
type_field 890 65 70 20 "5510"         #         density
zv_save "$work/typed.txt"
zv_answer_box "ZORVANT" Return
project '"PROJECT NAME",""' '"dt",3600' '"VIEWER POS",450000000000' \
  '"OBJECT ",1' '"X POS",0' '"Y POS",0' '"Z POS",0' '"X VELOCITY",0' '"Y VELOCITY",0' '"Z VELOCITY",0' '"MASS",1.989E+30' '"DENSITY",1408' \
  '"OBJECT ",2' '"X POS",149600000000' '"Y POS",0' '"Z POS",0' '"X VELOCITY",0' '"Y VELOCITY",29780.4' '"Z VELOCITY",-.00000035' '"MASS",5.972E+24' '"DENSITY",5510' \
  >"$work/expected-typed.txt"
cmp "$work/expected-typed.txt" "$work/typed.txt" >&2 || {
  diff <(tr -d '\r' <"$work/expected-typed.txt") <(tr -d '\r' <"$work/typed.txt") >&2
  zv_die "the typed values saved wrong"
}

end_program
echo "ok"
