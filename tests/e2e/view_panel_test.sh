#!/usr/bin/env bash
# The VIEW panel with real X input:
# - TRAIL POINTS with "abc" in its box, and SPHERE SCALE with "-5", are
#   refused with a box (caption "ZORVANT") and the box's text turns red, as
#   a DATA field's does; the view stays as it was;
# - each SHOW button (AXIS, LINE, TRAIL, OBJ) looks other while its item is
#   hidden than while it is shown, and as before once shown again, in the
#   dark theme and in the light one.
#   view_panel_test.sh PROGRAM_FOLDER
# shellcheck source=tests/e2e/common.sh
. "$(dirname "$0")/common.sh"

# Number of red (text marked as wrong) pixels in FILE.
red_pixels() {
  convert "$1" +repage -fx '(r > 0.6 && g < 0.35 && b < 0.35) ? 1 : 0' -format '%[fx:round(mean*w*h)]' info:
}

zv_start_program
zv_load "Sun-Earth.txt" "$bindir/Projects/Sun-Earth.txt"
panel=$(zv_show_panel "VIEW dialog" 192 10 32 32) || exit 1
# The view above the VIEW panel (which lies over its lower part).
read -r hx hy hw _hh < <(zv_client "$ZV_HOST") || zv_die "the host is gone"
view="$((hw - 16))x270+$((hx + 8))+$((hy + 100))"

# Refused texts: field (client rectangle), its button, the text.
refusals=(
  "245 30 30 20|155 30 90 20|abc"
  "365 30 30 20|275 30 90 20|-5"
)
for r in "${refusals[@]}"; do
  IFS='|' read -r field button text <<<"$r"
  read -r fx fy fw fh <<<"$field"
  read -r bx by bw bh <<<"$button"
  zv_type_field "$panel" "$fx" "$fy" "$fw" "$fh" "$text"
  zv_pointer_away
  zv_grab "$work/view-before.png" "$view"
  zv_click "$panel" "$bx" "$by" "$bw" "$bh"
  zv_answer_box "ZORVANT" Return
  zv_pointer_away
  zv_grab "$work/field.png" "$(zv_rect "$panel" "$fx" "$fy" "$fw" "$fh")"
  [ "$(red_pixels "$work/field.png")" -gt 5 ] || zv_die "the refused \"$text\" is not marked"
  zv_grab "$work/view-after.png" "$view"
  expect_same "the view after the refused \"$text\"" "$work/view-after.png" "$work/view-before.png"
  zv_type_field "$panel" "$fx" "$fy" "$fw" "$fh" "1"   # taken again: no box
done

# The SHOW buttons' x (all at y 30, 38 x 20), in the dark and the light theme.
for theme in dark light; do
  for x in 420 460 500 540; do
    button=$(zv_rect "$panel" "$x" 30 38 20) || exit 1
    # Pressed twice first, so that it has the keyboard focus (and its
    # outline) in the pictures compared; each press waited for.
    zv_pointer_away
    zv_wait_still "$button" "$work/first.png"
    zv_click "$panel" "$x" 30 38 20
    zv_pointer_away
    expect_change "the SHOW button at $x after its first press" "$button" "$work/first.png" "$work/off0.png" 5
    zv_wait_still "$button" "$work/off0.png"
    zv_click "$panel" "$x" 30 38 20
    zv_pointer_away
    expect_change "the SHOW button at $x after its second press" "$button" "$work/off0.png" "$work/on.png" 5
    zv_wait_still "$button" "$work/on.png"
    zv_click "$panel" "$x" 30 38 20
    zv_pointer_away
    expect_change "the SHOW button at $x after its press ($theme theme)" "$button" "$work/on.png" "$work/off.png" 5
    zv_wait_still "$button" "$work/off.png"
    [ "$(zv_diff "$work/off.png" "$work/on.png")" -gt 0 ] ||
      zv_die "the SHOW button at $x looks the same with its item hidden ($theme theme)"
    zv_click "$panel" "$x" 30 38 20
    zv_pointer_away
    expect_becomes "the SHOW button at $x shown again ($theme theme)" "$button" "$work/on.png" 5
  done
  zv_click "$ZV_BAR" 506 10 31 31   # THEME
done

end_program
echo "ok"
