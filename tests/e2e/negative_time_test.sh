#!/usr/bin/env bash
# A clock that runs below 0 keeps its sign and unit on the screen, with real
# X input: Sun-Earth run backwards (dt -0.1912) until the clock is far
# below 0, then shown in every unit. Each time the text is right-aligned in
# the display with room to spare on its left: the text is not cut off on
# the left, where the "-" is (the exact texts, unit and sign included, are
# the TIME panel tests').
#   negative_time_test.sh PROGRAM_FOLDER
# shellcheck source=tests/e2e/common.sh
. "$(dirname "$0")/common.sh"

# The first and last column of FILE that hold text (yellow) pixels; nothing
# when there are none.
text_extent() {
  local w _h
  read -r w _h < <(identify -format '%w %h\n' "$1") || zv_die "$1 is no image"
  zv_yellow_mask "$1" "$work/mask.png" 2>/dev/null || zv_die "cannot read $1"
  # White where a column has any text.
  convert "$work/mask.png" -scale "${w}x1!" -threshold 0 txt:- |
    awk -F'[,:]' 'NR > 1 && /#FFFFFF|white/ { if (first == "") first = $1; last = $1 }
                  END { if (first != "") print first, last }'
}

zv_start_program
zv_load "Sun-Earth.txt" "$bindir/Projects/Sun-Earth.txt"
zv_type_field "$ZV_DATA" 115 45 100 20 "-0.1912"   # dt
time_panel=$(zv_show_panel "TIME dialog" 158 10 32 32) || exit 1
clock=$(zv_rect "$time_panel" 175 8 100 20) || exit 1
zv_pointer_away
zv_grab "$work/clock0.png" "$clock"
zv_start_run
expect_change "the display during the run" "$clock" "$work/clock0.png" "$work/clock1.png" 10
expect_change "the display a moment later" "$clock" "$work/clock1.png" "$work/clock2.png" 10
zv_stop_run_whole
zv_wait_still "$clock" "$work/clock-stopped.png"

# As STOP left it (in seconds), then each unit's button (its x in the TIME
# panel) and its name.
units=("- s" "11 us" "71 h" "101 d" "131 y" "41 s")
prev=$work/clock-stopped.png
for u in "${units[@]}"; do
  read -r x name <<<"$u"
  if [ "$x" != - ]; then
    zv_click "$time_panel" "$x" 30 30 20
    expect_change "the display in $name" "$clock" "$prev" "$work/clock-$name.png" 5
  fi
  zv_wait_still "$clock" "$work/clock-$name.png"
  prev=$work/clock-$name.png
  read -r first last < <(text_extent "$work/clock-$name.png") || true
  [ -n "${first:-}" ] || zv_die "no text in the display in $name"
  # The label is 100 x 20; a text too long for it is cut at its left edge.
  [ "$first" -ge 2 ] || zv_die "the display in $name is cut on the left (text from column $first)"
  [ "$last" -ge 90 ] || zv_die "the display in $name ends at column $last: not right-aligned"
done

end_program
echo "ok"
