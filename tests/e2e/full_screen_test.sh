#!/usr/bin/env bash
# FULL SCREEN and back leaves the host exactly where it was and as large,
# with the view inside filling it as before, and the DATA panel below it
# again: from the host's start-up place and size, and from where the user
# put it (its left sizing border dragged out, which moves and widens it).
#   full_screen_test.sh PROGRAM_FOLDER [SCREENSHOT]
# SCREENSHOT: where to keep the screen after FULL SCREEN and back from the
# start-up place.
# shellcheck source=tests/e2e/common.sh
. "$(dirname "$0")/common.sh"
shot=${2:-}

full_screen() { zv_click "$ZV_BAR" 540 10 31 31; }

# The render window inside the host.
view_window() {
  # (Qt adds a 1 x 1 helper window of its own where the window manager asks for one.)
  xwininfo -children -id "$ZV_HOST" | awk '/^ +0x[0-9a-f]+ / && !/User Time Window/ { print $1; exit }'
}

# Waits up to 5 s until the host's place and size are HOST and the render
# window's are VIEW ("x y width height" on the screen), failing with WHAT.
expect_layout() {
  local what=$1 host=$2 view=$3 end got_host got_view
  end=$(( $(zv_ms) + 5000 ))
  while :; do
    got_host=$(zv_client "$ZV_HOST")
    got_view=$(zv_client "$gl")
    [ "$got_host" = "$host" ] && [ "$got_view" = "$view" ] && return 0
    [ "$(zv_ms)" -lt "$end" ] ||
      zv_die "$what: host at [$got_host], expected [$host]; view at [$got_view], expected [$view]"
    sleep 0.05
  done
}

# Waits up to 5 s until the host's place or size differs from OLD.
host_changed() {
  local old=$1 end
  end=$(( $(zv_ms) + 5000 ))
  while [ "$(zv_client "$ZV_HOST")" = "$old" ]; do
    [ "$(zv_ms)" -lt "$end" ] || zv_die "$2: the host did not change"
    sleep 0.05
  done
}

zv_start_program
gl=$(view_window)
[ -n "$gl" ] || zv_die "the host has no render window inside"
read -r work_w work_h < <(xprop -root _NET_WORKAREA | sed -n 's/.*= *[0-9]*, *[0-9]*, *\([0-9]*\), *\([0-9]*\).*/\1 \2/p')

for from in "start-up" "moved and resized by the user"; do
  if [ "$from" != start-up ]; then
    # The host's left sizing border dragged 100 pixels out.
    read -r hx hy _ hh < <(zv_client "$ZV_HOST")
    old=$(zv_client "$ZV_HOST")
    zv_move $((hx + 2)) $((hy + hh / 2))
    zv_drag_start 1
    for i in 1 2 3 4 5; do zv_move $((hx + 2 - 20 * i)) $((hy + hh / 2)); done
    xdotool mouseup 1
    host_changed "$old" "a drag of the host's left border"
    # Settled: the same twice in a row.
    end=$(( $(zv_ms) + 5000 ))
    until a=$(zv_client "$ZV_HOST"); sleep 0.2; [ "$a" = "$(zv_client "$ZV_HOST")" ]; do
      [ "$(zv_ms)" -lt "$end" ] || zv_die "the host does not keep still after its resize"
    done
  fi
  host=$(zv_client "$ZV_HOST")
  view=$(zv_client "$gl")
  full_screen
  host_changed "$host" "FULL SCREEN from the $from place"
  read -r _ _ fw fh < <(zv_client "$ZV_HOST")
  expect_eq "FULL SCREEN from the $from place: the host's size" "${fw}x$fh" "${work_w}x$((work_h - 1))"
  full_screen
  expect_layout "FULL SCREEN and back from the $from place" "$host" "$view"
  # DATA below the host again, covering none of the view.
  read -r _ hy _ hh <<<"$host"
  read -r _ dy _ _ < <(zv_frame_rect "$ZV_DATA")
  [ "$dy" -ge $((hy + hh)) ] ||
    zv_die "FULL SCREEN and back from the $from place: DATA at y $dy covers the view (its bottom at $((hy + hh)))"
  [ -n "$shot" ] && [ "$from" = start-up ] && zv_grab "$shot"
done

end_program
echo "ok"
