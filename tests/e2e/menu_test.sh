#!/usr/bin/env bash
# The view's context menu with real X input, on the loaded Sun-Earth
# example: a right-button drag turns the view and opens no menu; a right
# click opens the menu where the pointer is; its first item shows the ORBIT
# panel; a pace picked from its submenu with the pointer shows on the ORBIT
# panel; Save picture... through the real save dialog writes a PNG of the
# view at its size that is the view as the screen shows it; Escape closes
# the menu choosing nothing.
#   menu_test.sh PROGRAM_FOLDER
# shellcheck source=tests/e2e/common.sh
. "$(dirname "$0")/common.sh"

# The program's popup menus on the screen (override-redirect windows of its
# own), from the first opened to the last.
popups() {
  local w
  for w in $(xdotool search --all --onlyvisible --pid "$ZV_PID" --name '' 2>/dev/null); do
    [[ $(xwininfo -id "$w" 2>/dev/null) == *'Override Redirect State: yes'* ]] && echo "$w"
  done | sort -n
}

# Waits up to 10 s until COUNT popups are up and prints the last one.
wait_popups() {
  local count=$1 end list
  end=$(( $(zv_ms) + 10000 ))
  while :; do
    list=$(popups)
    [ "$(printf '%s' "$list" | grep -c .)" -ge "$count" ] && { printf '%s\n' "$list" | tail -n 1; return 0; }
    [ "$(zv_ms)" -lt "$end" ] || zv_die "no menu $count came up within 10 s"
    sleep 0.05
  done
}

# Waits up to 10 s until no popup is up.
wait_no_popups() {
  local end
  end=$(( $(zv_ms) + 10000 ))
  while [ -n "$(popups)" ]; do
    [ "$(zv_ms)" -lt "$end" ] || zv_die "a menu is still up after 10 s"
    sleep 0.05
  done
}

# The screen y of the middle of each row of text of menu window W, top to
# bottom: rows of the window's picture holding pixels darker than its
# background (greyed text too), grouped, inside its frame; a separator's
# line is too thin to count.
menu_rows() {
  local w=$1 x y width height
  read -r x y width height < <(zv_client "$w") || zv_die "the menu is gone"
  import -window root -crop "$((width - 6))x$((height - 6))+$((x + 3))+$((y + 3))" +repage "$work/menu.png" \
    2>/dev/null || zv_die "no screenshot"
  convert "$work/menu.png" -colorspace Gray -threshold 80% -negate -scale '1x!' -threshold 0 txt:- |
    awk -v top=$((y + 3)) -F'[,:]' '
      function row_end(last) { if (last - start >= 3) print top + int((start + last) / 2) }
      NR > 1 { row = $2; text = ($0 ~ /gray\(255\)|#FFFFFF|white/) }
      NR > 1 && text && !in_row { start = row; in_row = 1 }
      NR > 1 && !text && in_row { row_end(row - 1); in_row = 0 }
      END { if (in_row) row_end(row) }'
}

# Waits until menu W shows COUNT rows of text; prints them.
wait_rows() {
  local w=$1 count=$2 end rows
  end=$(( $(zv_ms) + 10000 ))
  while :; do
    rows=$(menu_rows "$w")
    [ "$(printf '%s' "$rows" | grep -c .)" = "$count" ] && { printf '%s\n' "$rows"; return 0; }
    [ "$(zv_ms)" -lt "$end" ] || zv_die "menu $w shows $(printf '%s' "$rows" | grep -c .) rows of text, expected $count"
    sleep 0.1
  done
}

# A right click at client point (CX, CY) of the view (the host's client
# area); prints the menu that opens.
open_menu() {
  zv_point "$ZV_HOST" "$1" "$2"
  zv_press_button 3
  wait_popups 1
}

# Moves the pointer onto row N (from 1) of ROWS in menu W.
point_row() {
  local w=$1 n=$2 rows=$3 x _y width _h
  read -r x _y width _h < <(zv_client "$w") || zv_die "the menu is gone"
  zv_move $((x + width / 3)) "$(printf '%s\n' "$rows" | sed -n "${n}p")"
}

zv_start_program
zv_load "Sun-Earth.txt" "$bindir/Projects/Sun-Earth.txt"
view=$(zv_view_rect) || exit 1
zv_grab "$work/view0.png" "$view"

# A right drag turns the view, and opens no menu.
read -r hx hy hw hh < <(zv_client "$ZV_HOST")
cx=$((hx + hw / 3)); cy=$((hy + hh / 2))
zv_move "$cx" "$cy"
zv_drag_start 3
for i in 1 2 3 4 5 6 7 8 9 10; do zv_move $((cx + 20 * i)) $((cy + 10 * i)); done
xdotool mouseup 3
expect_change "the view after a right drag" "$view" "$work/view0.png" "$work/view1.png" 5
sleep 0.3
[ -z "$(popups)" ] || zv_die "a menu came up after a right drag"

# A right click opens the menu at the pointer; Escape closes it.
menu=$(open_menu 200 150) || exit 1
read -r mx my _mw _mh < <(zv_client "$menu")
expect_eq "the menu's corner" "$mx,$my" "$((hx + 200)),$((hy + 150))"
rows=$(wait_rows "$menu" 6) || exit 1   # ORBIT, Pace, Save, Export, Always show bodies, High contrast
xdotool key Escape
wait_no_popups

# Show ORBIT dialog.
menu=$(open_menu 200 150) || exit 1
rows=$(wait_rows "$menu" 6) || exit 1
point_row "$menu" 1 "$rows"
zv_press_button 1
orbit=$(zv_wait_window "ORBIT dialog" 10) || exit 1
wait_no_popups
pace_label=$(zv_rect "$orbit" 14 220 200 18) || exit 1
zv_grab "$work/pace0.png" "$pace_label"

# A pace from the submenu, by the pointer: "1 day a second", the fifth.
menu=$(open_menu 200 150) || exit 1
rows=$(wait_rows "$menu" 6) || exit 1
point_row "$menu" 2 "$rows"
sub=$(wait_popups 2) || exit 1
subrows=$(wait_rows "$sub" 7) || exit 1
point_row "$sub" 5 "$subrows"
zv_press_button 1
wait_no_popups
expect_change "the ORBIT panel's pace after a pace from the menu" "$pace_label" "$work/pace0.png" "$work/pace1.png" 5

# Save picture... through the real dialog, to a name with a blank.
zv_grab "$work/before-save.png" "$view"
menu=$(open_menu 200 150) || exit 1
rows=$(wait_rows "$menu" 6) || exit 1
point_row "$menu" 3 "$rows"
zv_press_button 1
dlg=$(zv_wait_window "Save Picture" 20) || exit 1
zv_wait_active "$dlg" 10
picture="$work/the view.png"
xdotool key ctrl+a
xdotool type --delay 5 -- "$picture"
xdotool key Return
zv_wait_unmapped "$dlg" 10
zv_answer_box "ZORVANT" Return
[ -f "$picture" ] || zv_die "no picture at $picture"
read -r pw ph < <(identify -format '%w %h\n' "$picture") || zv_die "the picture is no image"
# The view's surface: the host's largest child window.
gl=$(xwininfo -children -id "$ZV_HOST" 2>/dev/null | awk '
       $1 ~ /^0x/ { for (i = 2; i <= NF; i++) if ($i ~ /^[0-9]+x[0-9]+\+/) {
                      split($i, s, /[x+]/); if (s[1] * s[2] > best) { best = s[1] * s[2]; id = $1 } } }
       END { print id }')
[ -n "$gl" ] || zv_die "the view's surface is not on the screen"
read -r gx gy _gw _gh < <(zv_client "$gl")
read -r hx hy hw hh < <(zv_client "$ZV_HOST")
# From the view's corner to the far edges of the host's client area, which
# cuts the view (the host's own frame as wide on every side).
frame=$((gx - 1 - hx))
expect_eq "the picture's size" "$pw x $ph" "$((hx + hw - frame - gx)) x $((hy + hh - frame - gy))"
# Pixel for pixel the view on the screen, left of where the ORBIT panel covers it.
zv_grab "$work/screen.png" "400x${ph}+${gx}+${gy}"
convert "$picture" -crop "400x${ph}+0+0" +repage "$work/picture-part.png"
expect_same "the saved picture against the screen" "$work/picture-part.png" "$work/screen.png"
cp "$picture" "$work/saved.png"

end_program
echo "ok"
