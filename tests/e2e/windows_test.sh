#!/usr/bin/env bash
# The real program on a 1920 x 1080 screen with a window manager: its windows
# come up where the windows table puts them (the host centred at y = 100,
# the bar 100 pixels above the host's client area, the DATA panel under it,
# the three other panels hidden and, once shown with the bar's buttons, at
# their places), and END PROGRAM ends it with exit code 1 and nothing on
# standard error but Qt's own lines. Its sizing border resizes the host and
# the render window with it; FULL SCREEN switches the host between the whole
# work area and the place and size it had.
#   windows_test.sh PROGRAM_FOLDER
# shellcheck source=tests/e2e/common.sh
. "$(dirname "$0")/common.sh"

# n / 2 rounded to the nearest integer, halves to the even neighbour.
half_even() {
  local n=$1 lo
  if (( n % 2 == 0 )); then echo $((n / 2)); return; fi
  lo=$(( (n - 1) / 2 ))
  if (( lo % 2 == 0 )); then echo "$lo"; else echo $((lo + 1)); fi
}

# Checks that window W's frame starts at (X, Y) and its client area is WxH.
expect_place() {
  local name=$1 w=$2 x=$3 y=$4 cw=$5 ch=$6 fx fy _x _y gw gh
  read -r fx fy < <(zv_frame_origin "$w")
  read -r _x _y gw gh < <(zv_client "$w")
  expect_eq "$name: top-left corner of the frame" "$fx,$fy" "$x,$y"
  expect_eq "$name: client size" "${gw}x$gh" "${cw}x$ch"
}

zv_start_program

read -r work_w _ < <(xprop -root _NET_WORKAREA | sed -n 's/.*= *\([0-9]*\), *[0-9]*, *\([0-9]*\), *\([0-9]*\).*/\2 \3/p')
expect_eq "work area width" "$work_w" 1920

# The host: no caption bar, so its frame is its own sizing border, the same
# on every side around the 1024 x 500 client area.
read -r hx hy hw hh < <(zv_client "$ZV_HOST")
expect_eq "host: top-left corner" "$hx,$hy" "$(( $(half_even "$work_w") - 512 )),100"
border=$(( (hw - 1024) / 2 ))
expect_eq "host: outer size around a 1024 x 500 client area" "${hw}x$hh" "$((1024 + 2 * border))x$((500 + 2 * border))"
[ "$border" -ge 0 ] && [ "$border" -le 10 ] || zv_die "host: a sizing border of $border pixels"
cx=$((hx + border)); cy=$((hy + border))   # the host's client area

# The render window fills the host from the client area's corner, with the
# host's outer size (its own one-pixel border included).
# (Qt adds a 1 x 1 helper window of its own where the window manager asks for one.)
gl=$(xwininfo -children -id "$ZV_HOST" | awk '/^ +0x[0-9a-f]+ / && !/User Time Window/ { print $1; exit }')
[ -n "$gl" ] || zv_die "the host has no render window inside"
read -r gx gy gw gh < <(zv_client "$gl")
gb=$((gx - cx))
[ "$gb" -ge 0 ] && [ "$gb" -le 1 ] || zv_die "render window at $gx,$gy, the host's client area at $cx,$cy"
expect_eq "render window: top edge" "$((gy - cy))" "$gb"
expect_eq "render window: size with its border" "$((gw + 2 * gb))x$((gh + 2 * gb))" "${hw}x$hh"

expect_place "control bar" "$ZV_BAR" $((cx + $(half_even "$hw") - 320)) $((cy - 100)) 640 64
expect_place "DATA panel" "$ZV_DATA" $((cx - 4)) $((cy + 510)) 1024 100

# The other panels exist but are hidden until the bar shows them.
for title in "IMPULSE dialog" "TIME dialog" "VIEW dialog"; do
  zv_window_now "$title" >/dev/null && zv_die "\"$title\" is shown at start-up"
done
zv_click "$ZV_BAR" 124 10 32 32   # Show IMPULSE dialog
w=$(zv_wait_window "IMPULSE dialog" 10) || exit 1
expect_place "IMPULSE panel" "$w" $((cx + 266)) $((cy + 250)) 480 65
zv_press_show_time
w=$(zv_wait_window "TIME dialog" 10) || exit 1
expect_place "TIME panel" "$w" $((cx + 346)) "$cy" 320 65
zv_click "$ZV_BAR" 192 10 32 32   # Show VIEW dialog
w=$(zv_wait_window "VIEW dialog" 10) || exit 1
expect_place "VIEW panel" "$w" $((cx + 186)) $((cy + 400)) 640 65

# The bar's button hides the DATA panel on its first press (it starts shown)
# and shows it again, at the same place, on the second.
zv_click "$ZV_BAR" 90 10 32 32
zv_wait_unmapped "$ZV_DATA" 10
zv_click "$ZV_BAR" 90 10 32 32
ZV_DATA=$(zv_wait_window "DATA dialog" 10) || exit 1
expect_place "DATA panel shown again" "$ZV_DATA" $((cx - 4)) $((cy + 510)) 1024 100

# Waits until the host has its place and outer size and the render window
# the host's outer size less ROWS at the bottom (its border included).
expect_host() {
  local what=$1 x=$2 y=$3 w=$4 h=$5 rows=$6 end got gw gh
  end=$(( $(zv_ms) + 5000 ))
  while :; do
    got=$(zv_client "$ZV_HOST")
    read -r _ _ gw gh < <(zv_client "$gl")
    [ "$got" = "$x $y $w $h" ] && [ "$((gw + 2 * gb))x$((gh + 2 * gb))" = "${w}x$((h - rows))" ] && return 0
    [ "$(zv_ms)" -lt "$end" ] ||
      zv_die "$what: host at [$got], expected [$x $y $w $h]; render window $((gw + 2 * gb))x$((gh + 2 * gb)), expected ${w}x$((h - rows))"
    sleep 0.05
  done
}

# Dragging the host's left sizing border out by 100 pixels widens it by as
# much; the render window follows.
zv_move "$((hx + border / 2))" "$((hy + hh / 2))"
zv_drag_start 1
for i in 1 2 3 4 5; do zv_move "$((hx + border / 2 - 20 * i))" "$((hy + hh / 2))"; done
xdotool mouseup 1
expect_host "host widened by its left border" $((hx - 100)) "$hy" $((hw + 100)) "$hh" 0

# FULL SCREEN: the host covers the work area less its last row, the render
# window one row less again; pressed again, the host is back where it was
# (widened above) and the render window fills it.
read -r work_h < <(xprop -root _NET_WORKAREA | sed -n 's/.*= *[0-9]*, *[0-9]*, *[0-9]*, *\([0-9]*\).*/\1/p')
zv_click "$ZV_BAR" 540 10 31 31
expect_host "full-screen layout" 0 0 "$work_w" $((work_h - 1)) 1
zv_click "$ZV_BAR" 540 10 31 31
expect_host "layout after FULL SCREEN twice" $((hx - 100)) "$hy" $((hw + 100)) "$hh" 0

end_program
echo "ok"
