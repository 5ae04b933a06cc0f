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

# The green of a lit face at the left edge of BUTTON's picture FILE: 1 lit, 0 not.
lit() { convert "$1" +repage -crop 1x1+3+10 -format '%[fx:(g > 0.3 && r < 0.25) ? 1 : 0]' info:; }

# Presses the button under the pointer and waits until its look has changed
# from REF and settled, into OUT. The pointer stays on the button: a press
# the program takes after the pointer has left is no press for the button.
press_here() {
  zv_press_button 1
  expect_change "$1" "$button" "$2" "$3" 5
  zv_wait_still "$button" "$3"
}

# The SHOW buttons' x (all at y 30, 38 x 20), in the dark and the light theme.
for theme in dark light; do
  for x in 420 460 500 540; do
    button=$(zv_rect "$panel" "$x" 30 38 20) || exit 1
    what="the SHOW button at $x ($theme theme)"
    zv_point "$panel" $((x + 19)) 40
    zv_wait_still "$button" "$work/hover.png"
    # Hovered: hidden, shown, hidden and shown again. Each press changes its
    # look, and the same state looks the same each time.
    press_here "$what, pressed to hide its item" "$work/hover.png" "$work/off-hover.png"
    press_here "$what, pressed to show it" "$work/off-hover.png" "$work/on-hover.png"
    press_here "$what, pressed to hide it again" "$work/on-hover.png" "$work/off-hover2.png"
    expect_same "$what, hidden again" "$work/off-hover2.png" "$work/off-hover.png"
    press_here "$what, pressed to show it again" "$work/off-hover2.png" "$work/on-hover2.png"
    expect_same "$what, shown again" "$work/on-hover2.png" "$work/on-hover.png"
    # At rest: lit while shown, dark while hidden.
    zv_pointer_away
    zv_wait_still "$button" "$work/on-rest.png"
    expect_eq "$what at rest with its item shown, lit" "$(lit "$work/on-rest.png")" 1
    zv_point "$panel" $((x + 19)) 40
    zv_wait_still "$button" "$work/hover2.png"
    press_here "$what, pressed to hide its item for a look at rest" "$work/hover2.png" "$work/off-hover3.png"
    zv_pointer_away
    zv_wait_still "$button" "$work/off-rest.png"
    expect_eq "$what at rest with its item hidden, lit" "$(lit "$work/off-rest.png")" 0
    zv_point "$panel" $((x + 19)) 40
    zv_wait_still "$button" "$work/hover3.png"
    press_here "$what, pressed to show its item at the end" "$work/hover3.png" "$work/on-hover3.png"
  done
  zv_grab "$work/view-theme.png" "$view"
  zv_click "$ZV_BAR" 506 10 31 31   # THEME
  expect_change "the view after THEME" "$view" "$work/view-theme.png" "$work/view-theme2.png" 10
done

end_program
echo "ok"
