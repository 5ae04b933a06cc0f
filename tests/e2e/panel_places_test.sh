#!/usr/bin/env bash
# The panels open where they hide nothing: on the 1920 x 1080 screen, with
# the host at its start-up place and size, the bar and the DATA, IMPULSE,
# TIME, VIEW, ORBIT, TIMELINE and MANOEUVRE panels (each shown by its bar button) and the
# accuracy study (from the view's menu) lie wholly on the screen and no two
# of their frames overlap; the pointer on any bar
# button, on TIME's TIME=0 and on the corners and middle of every panel is
# over that window and no other. In the ORBIT panel's chart, after a run, the
# time caption "t (s)" and the first time label keep apart.
#   panel_places_test.sh PROGRAM_FOLDER [SCREENSHOT]
# SCREENSHOT: where to keep the screen with every panel shown after the run.
# shellcheck source=tests/e2e/common.sh
. "$(dirname "$0")/common.sh"
# shellcheck source=tests/e2e/wm.sh
. "$(dirname "$0")/wm.sh"
# shellcheck source=tests/e2e/menu.sh
. "$(dirname "$0")/menu.sh"
shot=${2:-}

zv_start_program
read -r screen_w screen_h < <(xwininfo -root | awk '/^  Width:/ { w = $2 } /^  Height:/ { h = $2 } END { print w, h }')
expect_eq "screen size" "${screen_w}x$screen_h" 1920x1080

declare -A win=([bar]=$ZV_BAR [DATA]=$ZV_DATA)
# Accuracy study... (of a project that can run), while the view is free of panels.
zv_load "Sun-Earth.txt" "$bindir/Projects/Sun-Earth.txt"
choose_menu_row "$MENU_ROW_STUDY"
win[STUDY]=$(zv_wait_window "ACCURACY STUDY" 10) || exit 1
zv_wait_mapped "${win[STUDY]}" 10
zv_click "${win[STUDY]}" 338 52 80 20   # CANCEL: its study of billions of steps is not wanted here
zv_click "$ZV_BAR" 124 10 32 32
zv_click "$ZV_BAR" 158 10 32 32
zv_click "$ZV_BAR" 192 10 32 32
zv_click "$ZV_BAR" 226 15 22 22
zv_click "$ZV_BAR" 373 15 22 22
zv_click "$ZV_BAR" 575 15 22 22
for name in IMPULSE TIME VIEW ORBIT TIMELINE MANOEUVRE; do win[$name]=$(zv_wait_window "$name dialog" 10) || exit 1; done
names=(bar DATA IMPULSE TIME VIEW ORBIT TIMELINE STUDY MANOEUVRE)
for name in "${names[@]}"; do zv_wait_mapped "${win[$name]}" 10; done

declare -A frame
for name in "${names[@]}"; do
  frame[$name]=$(zv_frame_rect "${win[$name]}")
  read -r x y w h <<<"${frame[$name]}"
  [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le "$screen_w" ] && [ $((y + h)) -le "$screen_h" ] ||
    zv_die "$name at [${frame[$name]}] is not wholly on the screen"
done
for ((i = 0; i < ${#names[@]}; i++)); do
  for ((j = i + 1; j < ${#names[@]}; j++)); do
    read -r ax ay aw ah <<<"${frame[${names[i]}]}"
    read -r bx by bw bh <<<"${frame[${names[j]}]}"
    if [ "$ax" -lt $((bx + bw)) ] && [ "$bx" -lt $((ax + aw)) ] && [ "$ay" -lt $((by + bh)) ] && [ "$by" -lt $((ay + ah)) ]; then
      zv_die "${names[i]} [${frame[${names[i]}]}] and ${names[j]} [${frame[${names[j]}]}] overlap"
    fi
  done
done

root=$(( $(xwininfo -root | sed -n 's/.*Window id: \(0x[0-9a-f]*\).*/\1/p') ))
# True when window UNDER (from the pointer) is window W or the window
# manager's frame around it.
holds() {
  local under=$1 w=$2
  [ "$under" = "$w" ] && return 0
  [ -n "$under" ] && [ "$under" != "$root" ] &&
    xwininfo -tree -id "$under" 2>/dev/null | grep -q -i "^ *$(printf '0x%x' "$w") "
}

# At client point (X, Y) of window NAME the pointer must be over that window:
# not over the host, the bar or another panel (a tooltip the pointer brought
# up on its way is none of these).
expect_under_pointer() {
  local name=$1 cx=$2 cy=$3 what=$4 w under other o
  w=${win[$name]}
  zv_point "$w" "$cx" "$cy"
  under=$(xdotool getmouselocation --shell | sed -n 's/^WINDOW=//p')
  holds "$under" "$w" && return 0
  for other in host "${names[@]}"; do
    [ "$other" = host ] && o=$ZV_HOST || o=${win[$other]}
    [ "$o" != "$w" ] && holds "$under" "$o" && zv_die "the pointer on $what of $name is over $other"
  done
  [ -n "$under" ] && [ "$under" != "$root" ] || zv_die "the pointer on $what of $name is over no window"
}
# The bar's controls: client rectangles.
bar_controls=("6 10 32 32 START" "40 10 32 32 STOP" "90 10 32 32 DATA" "124 10 32 32 IMPULSE"
              "158 10 32 32 TIME" "192 10 32 32 VIEW" "226 15 22 22 ORBIT" "250 30 38 20 (0,0,0)"
              "290 30 38 20 OBJ 1" "330 30 38 20 OBJ 2" "373 15 22 22 TIMELINE" "400 30 80 20 CHANGE FPS"
              "506 10 31 31 THEME"
              "540 10 31 31 FULL SCREEN" "575 15 22 22 MANOEUVRE" "600 10 31 31 END PROGRAM")
for control in "${bar_controls[@]}"; do
  read -r x y w h label <<<"$control"
  expect_under_pointer bar $((x + w / 2)) $((y + h / 2)) "the button $label"
done
expect_under_pointer TIME $((175 + 50)) $((30 + 10)) "TIME=0"
for name in DATA IMPULSE TIME VIEW ORBIT TIMELINE STUDY MANOEUVRE; do
  read -r _ _ cw ch < <(zv_client "${win[$name]}")
  for point in "2 2" "$((cw - 3)) 2" "2 $((ch - 3))" "$((cw - 3)) $((ch - 3))" "$((cw / 2)) $((ch / 2))"; do
    # shellcheck disable=SC2086  # the point's two numbers
    expect_under_pointer "$name" $point "the point ($point)"
  done
done

# The chart's time row, after a run from 0 s: its first label sits at the
# left edge of the panes, where the caption ends.
chart=$(zv_rect "${win[ORBIT]}" 6 288 448 172) || exit 1
zv_grab "$work/chart0.png" "$chart"
zv_press_start
expect_change "the chart after START" "$chart" "$work/chart0.png" "$work/chart1.png" 10

# What is wrong with the time row of chart picture FILE, or "no axis" while
# it shows no time labels yet. The panes' outline is the frame's grey
# (110, 110, 110); the lower pane's bottom edge is the lowest row with a long
# run of it, and its left end, or the pane's left side just above it (a
# series starting at its lowest value covers the corner), is the panes'
# left edge L. The time row lies
# below that edge; ink is anything brighter than the grid.
time_row_fault() {
  convert "$1" +repage txt:- | awk -F'[,:() ]+' '
    NR > 1 {
      x = $1; y = $2; r = $3; g = $4; b = $5
      if (x + 1 > W) W = x + 1
      if (y + 1 > H) H = y + 1
      if (r == 110 && g == 110 && b == 110) { grey[y]++; if (!(y in left) || x < left[y]) left[y] = x }
      if (r > 60 || g > 60 || b > 60) ink[x "," y] = 1
    }
    END {
      edge = -1
      for (y = H - 1; y >= 0 && edge < 0; y--) if (grey[y] > W / 2) edge = y
      if (edge < 0) { print "no outline of the panes found"; exit }
      L = left[edge]
      if ((edge - 1) in left && left[edge - 1] < L) L = left[edge - 1]
      caption = 0; gap = 0; label = 0
      for (y = edge + 3; y < H; y++)
        for (x = 0; x < W; x++) {
          if (!((x "," y) in ink)) continue
          if (x < L - 3) caption++
          else if (x < L) gap++
          else if (x < L + 40) label++
        }
      if (label == 0) { print "no axis"; exit }
      if (caption == 0) { print "no time caption left of the panes (their edge at x " L ")"; exit }
      if (gap > 0) print "the time caption and the first time label touch: " gap " pixels of text in the 3 columns before the panes (their edge at x " L ")"
    }'
}
end=$(( $(zv_ms) + 15000 ))
while :; do
  zv_grab "$work/chart.png" "$chart"
  fault=$(time_row_fault "$work/chart.png")
  [ "$fault" = "no axis" ] || break
  [ "$(zv_ms)" -lt "$end" ] || zv_die "the chart shows no time axis 15 s into the run"
  sleep 0.2
done
[ -z "$fault" ] || zv_die "the chart after START: $fault"
zv_stop_run
zv_grab "$work/chart.png" "$chart"
fault=$(time_row_fault "$work/chart.png")
[ -z "$fault" ] || zv_die "the chart after STOP: $fault"
[ -n "$shot" ] && zv_grab "$shot"

end_program
echo "ok"
