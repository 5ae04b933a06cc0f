#!/usr/bin/env bash
# The control bar and every shown panel stay above the render host, as the
# X server's stacking order (_NET_CLIENT_LIST_STACKING) has them: at
# start-up, after FULL SCREEN and a click in the view, after FULL SCREEN
# back, after a drag of the host and a resize by its sizing border, with
# IMPULSE, TIME, VIEW and ORBIT shown, and after the window manager minimised the
# bar (taking the program with it) and the host was restored.
#   stacking_test.sh PROGRAM_FOLDER [SCREENSHOT]
# SCREENSHOT: where to keep the screen after FULL SCREEN and a click in the view.
# shellcheck source=tests/e2e/common.sh
. "$(dirname "$0")/common.sh"
# shellcheck source=tests/e2e/wm.sh
. "$(dirname "$0")/wm.sh"
shot=${2:-}

# A left-button drag from client point (X, Y) of window W by (DX, DY) on
# the screen.
drag() {
  local w=$1 x=$2 y=$3 dx=$4 dy=$5 i wx wy _w _h
  read -r wx wy _w _h < <(zv_client "$w") || zv_die "window $w is gone"
  x=$((wx + x)); y=$((wy + y))
  zv_move "$x" "$y"
  zv_drag_start 1
  for i in 1 2 3 4 5; do zv_move $((x + dx * i / 5)) $((y + dy * i / 5)); done
  xdotool mouseup 1
}

# Waits until the host's client area has changed from OLD.
host_moved() {
  local old=$1 end
  end=$(( $(zv_ms) + 5000 ))
  while [ "$(zv_client "$ZV_HOST")" = "$old" ]; do
    [ "$(zv_ms)" -lt "$end" ] || zv_die "$2: the host did not change"
    sleep 0.05
  done
}

# A click in the view: the window manager activates the host and raises it.
click_view() {
  zv_point "$ZV_HOST" "$1" "$2"
  zv_press_button 1
  zv_wait_active "$ZV_HOST" 5
}

full_screen() { zv_click "$ZV_BAR" 540 10 31 31; }

zv_start_program
expect_above_host "at start-up" 10 "$ZV_BAR" "$ZV_DATA"

old=$(zv_client "$ZV_HOST")
full_screen
host_moved "$old" "FULL SCREEN"
expect_above_host "after FULL SCREEN" 5 "$ZV_BAR" "$ZV_DATA"
click_view 300 300
expect_above_host "after FULL SCREEN and a click in the view" 5 "$ZV_BAR" "$ZV_DATA"
[ -n "$shot" ] && zv_grab "$shot"

old=$(zv_client "$ZV_HOST")
full_screen
host_moved "$old" "FULL SCREEN back"
expect_above_host "after FULL SCREEN back" 5 "$ZV_BAR" "$ZV_DATA"

# The host dragged down over DATA by a left drag in the view.
old=$(zv_client "$ZV_HOST")
drag "$ZV_HOST" 500 250 0 150
host_moved "$old" "a drag in the view"
expect_above_host "after the host was dragged over DATA" 5 "$ZV_BAR" "$ZV_DATA"

# ... and made taller by its top sizing border.
old=$(zv_client "$ZV_HOST")
drag "$ZV_HOST" 500 2 0 -80
host_moved "$old" "a resize by the top border"
expect_above_host "after the host was resized" 5 "$ZV_BAR" "$ZV_DATA"

# The other panels too, whatever the host does.
panels=("$ZV_DATA")
for x in 124 158 192; do
  zv_click "$ZV_BAR" "$x" 10 32 32
done
zv_click "$ZV_BAR" 226 15 22 22
for title in "IMPULSE dialog" "TIME dialog" "VIEW dialog" "ORBIT dialog"; do
  panels+=("$(zv_wait_window "$title" 10)") || exit 1
done
click_view 20 20
expect_above_host "with every panel shown and a click in the view" 5 "$ZV_BAR" "${panels[@]}"

# The window manager's minimise of the bar takes the program along; the
# host restored as from the task bar brings it all back above it.
zv_wm_minimise "$ZV_BAR"
zv_wait_unmapped "$ZV_HOST" 10
for w in "$ZV_BAR" "${panels[@]}"; do zv_wait_unmapped "$w" 10; done
xdotool windowactivate "$ZV_HOST"
for w in "$ZV_HOST" "$ZV_BAR" "${panels[@]}"; do zv_wait_mapped "$w" 10; done
expect_above_host "after the program was minimised and restored" 5 "$ZV_BAR" "${panels[@]}"
click_view 20 20
expect_above_host "after a click in the restored view" 5 "$ZV_BAR" "${panels[@]}"

end_program
echo "ok"
