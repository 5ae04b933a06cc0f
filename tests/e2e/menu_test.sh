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

# shellcheck source=tests/e2e/menu.sh
. "$(dirname "$0")/menu.sh"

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
rows=$(wait_rows "$menu" "$MENU_ROWS") || exit 1
xdotool key Escape
wait_no_popups

# Show ORBIT dialog.
menu=$(open_menu 200 150) || exit 1
rows=$(wait_rows "$menu" "$MENU_ROWS") || exit 1
point_row "$menu" "$MENU_ROW_ORBIT" "$rows"
zv_press_button 1
orbit=$(zv_wait_window "ORBIT dialog" 10) || exit 1
wait_no_popups
pace_label=$(zv_rect "$orbit" 14 256 200 18) || exit 1
zv_grab "$work/pace0.png" "$pace_label"

# A pace from the submenu, by the pointer: "1 day a second", the fifth.
menu=$(open_menu 200 150) || exit 1
rows=$(wait_rows "$menu" "$MENU_ROWS") || exit 1
point_row "$menu" "$MENU_ROW_PACE" "$rows"
sub=$(wait_popups 2) || exit 1
subrows=$(wait_rows "$sub" 7) || exit 1
point_row "$sub" 5 "$subrows"
zv_press_button 1
wait_no_popups
expect_change "the ORBIT panel's pace after a pace from the menu" "$pace_label" "$work/pace0.png" "$work/pace1.png" 5

# Save picture... through the real dialog, to a name with a blank.
zv_grab "$work/before-save.png" "$view"
picture="$work/the view.png"
save_from_menu "$MENU_ROW_PICTURE" "Save Picture" "$picture"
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
