#!/usr/bin/env bash
# With the trails hidden (the VIEW panel's TRAIL) during a run, the picture
# keeps following the run: the Earth's sphere and its line from the origin
# go on moving, with no trail drawn; shown again, the trail comes back.
#   trail_hidden_test.sh PROGRAM_FOLDER
# shellcheck source=tests/e2e/common.sh
. "$(dirname "$0")/common.sh"

zv_start_program
zv_load "Sun-Earth.txt" "$bindir/Projects/Sun-Earth.txt"
label=$(zv_rect "$ZV_BAR" 400 8 80 15) || exit 1
for _ in 1 2 3 4; do   # 2, 5, 10, 20 frames a second
  zv_grab "$work/label0.png" "$label"
  zv_press_fps
  expect_change "the frame-rate label" "$label" "$work/label0.png" "$work/label1.png" 5
done
zv_click "$ZV_BAR" 192 10 32 32   # Show VIEW dialog
view_panel=$(zv_wait_window "VIEW dialog" 10) || exit 1
press_trail() { zv_click "$view_panel" 500 30 38 20; }

# The view above the VIEW panel (its hovered TRAIL caption is yellow too).
read -r _ _ hw _ < <(zv_client "$ZV_HOST")
view=$(zv_rect "$ZV_HOST" 8 100 $((hw - 16)) 290) || exit 1
# Trail pixels, less the few of the Sun's 4-pixel marker.
trail_pixels() { local n; n=$(zv_yellow "$1"); echo $((n > 20 ? n : 0)); }
zv_grab "$work/view0.png" "$view"
zv_press_start
expect_change "the view after START" "$view" "$work/view0.png" "$work/run1.png" 10
end=$(( $(zv_ms) + 10000 ))
until [ "$(trail_pixels "$work/run1.png")" -gt 0 ]; do
  [ "$(zv_ms)" -lt "$end" ] || zv_die "the running view shows no trail"
  sleep 0.1
  zv_grab "$work/run1.png" "$view"
done

# Hidden: no trail, and the picture moves on.
press_trail
end=$(( $(zv_ms) + 5000 ))
while :; do
  zv_grab "$work/hidden0.png" "$view"
  [ "$(trail_pixels "$work/hidden0.png")" -eq 0 ] && break
  [ "$(zv_ms)" -lt "$end" ] || zv_die "the trail is still drawn after TRAIL ($(trail_pixels "$work/hidden0.png") pixels)"
  sleep 0.1
done
for i in 1 2 3; do
  expect_change "the view with the trails hidden (frame $i)" "$view" "$work/hidden0.png" "$work/hidden1.png" 5
  [ "$(trail_pixels "$work/hidden1.png")" -eq 0 ] || zv_die "a trail is drawn while the trails are hidden"
  cp "$work/hidden1.png" "$work/hidden0.png"
done

# Shown again: the trail is back.
press_trail
end=$(( $(zv_ms) + 5000 ))
while :; do
  zv_grab "$work/shown.png" "$view"
  [ "$(trail_pixels "$work/shown.png")" -gt 0 ] && break
  [ "$(zv_ms)" -lt "$end" ] || zv_die "no trail after TRAIL was pressed again"
  sleep 0.1
done
zv_stop_run
end_program
echo "ok"
