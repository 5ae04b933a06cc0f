#!/usr/bin/env bash
# The mouse in the real program's view, with real X input, on the loaded
# Sun-Earth example: a middle-button drag with Shift held does not turn the
# view; a plain middle-button drag turns it and leaves the viewer distance;
# each wheel step towards the user moves the camera out (the DATA panel's
# viewer distance changes) and as many steps away bring back the same
# distance and picture; a left-button drag moves the host by the drag while
# the bar and the DATA panel stay.
#   mouse_test.sh PROGRAM_FOLDER
# shellcheck source=tests/e2e/common.sh
. "$(dirname "$0")/common.sh"

# A drag with BUTTON from the view's centre by (DX, DY) in ten moves.
drag() {
  local button=$1 dx=$2 dy=$3 x y w h i
  read -r x y w h < <(zv_client "$ZV_HOST")
  x=$((x + w / 2)); y=$((y + h / 2))
  zv_move "$x" "$y"
  zv_drag_start "$button"
  for i in 1 2 3 4 5 6 7 8 9 10; do
    zv_move $((x + dx * i / 10)) $((y + dy * i / 10))
  done
  xdotool mouseup "$button"
}

# The program handles input in order: once CHANGE FPS has changed its label,
# everything sent before it has been handled too.
settle() {
  local label
  label=$(zv_rect "$ZV_BAR" 400 8 80 15) || exit 1
  zv_grab "$work/settle0.png" "$label"
  zv_press_fps
  expect_change "the frame-rate label" "$label" "$work/settle0.png" "$work/settle1.png" 10
}

zv_start_program
zv_load "Sun-Earth.txt" "$bindir/Projects/Sun-Earth.txt"
view=$(zv_view_rect) || exit 1
distance=$(zv_rect "$ZV_DATA" 235 45 100 20) || exit 1   # the viewer distance field
settle
zv_grab "$work/view0.png" "$view"
zv_grab "$work/distance0.png" "$distance"

# Shift + middle drag: nothing turns.
xdotool keydown shift
drag 2 200 100
xdotool keyup shift
settle
zv_grab "$work/view1.png" "$view"
expect_same "the view after a middle drag with Shift" "$work/view0.png" "$work/view1.png"

# A plain middle drag turns the view; the distance stays.
drag 2 200 100
expect_change "the view after a middle drag" "$view" "$work/view0.png" "$work/orbit.png" 5
settle
zv_grab "$work/orbit.png" "$view"
zv_grab "$work/distance1.png" "$distance"
expect_same "the viewer distance after a middle drag" "$work/distance0.png" "$work/distance1.png"

# Three wheel steps towards the user, then three away.
zv_point "$ZV_HOST" 512 250
for _ in 1 2 3; do xdotool click 5; done
expect_change "the viewer distance after wheel steps towards the user" "$distance" "$work/distance0.png" "$work/distance2.png" 5
settle
zv_grab "$work/zoomed.png" "$view"
[ "$(zv_diff "$work/orbit.png" "$work/zoomed.png")" -gt 0 ] || zv_die "the view did not change with the wheel"
zv_point "$ZV_HOST" 512 250
for _ in 1 2 3; do xdotool click 4; done
settle
zv_grab "$work/distance3.png" "$distance"
zv_grab "$work/unzoomed.png" "$view"
expect_same "the viewer distance after as many steps back" "$work/distance0.png" "$work/distance3.png"
expect_same "the view after as many wheel steps back" "$work/orbit.png" "$work/unzoomed.png" 20

# A left drag in the view moves the host, only the host.
read -r hx0 hy0 < <(zv_frame_origin "$ZV_HOST")
read -r bx0 by0 < <(zv_frame_origin "$ZV_BAR")
read -r dx0 dy0 < <(zv_frame_origin "$ZV_DATA")
drag 1 -120 60
end=$(( $(zv_ms) + 5000 ))
until read -r hx hy < <(zv_frame_origin "$ZV_HOST") && [ "$hx,$hy" = "$((hx0 - 120)),$((hy0 + 60))" ]; do
  [ "$(zv_ms)" -lt "$end" ] || zv_die "host at $hx,$hy after a left drag by (-120, 60) from $hx0,$hy0"
  sleep 0.05
done
read -r bx by < <(zv_frame_origin "$ZV_BAR")
read -r dx dy < <(zv_frame_origin "$ZV_DATA")
expect_eq "control bar after the host moved" "$bx,$by" "$bx0,$by0"
expect_eq "DATA panel after the host moved" "$dx,$dy" "$dx0,$dy0"

end_program
echo "ok"
