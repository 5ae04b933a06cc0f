# The view's context menu as the end-to-end tests see it on the screen,
# sourced after common.sh: the popups that are up, their rows of text, a
# right click that opens the menu and the pointer on a row.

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

# The view's menu, its rows of text from the top (separators are no rows).
MENU_ROW_ORBIT=1 MENU_ROW_PACE=2 MENU_ROW_PICTURE=3 MENU_ROW_EXPORT=4 MENU_ROW_STUDY=5
MENU_ROW_TIMELINE=6 MENU_ROW_SAVE_RUN=7 MENU_ROW_OPEN_RUN=8 MENU_ROW_MANOEUVRE=9 MENU_ROW_MARKERS=10
MENU_ROW_EXACT=11 MENU_ROW_CONTRAST=12
MENU_ROWS=12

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

# Chooses row N of the view's menu (opened at view point (200, 150)).
choose_menu_row() {
  local n=$1 menu rows
  menu=$(open_menu 200 150) || exit 1
  rows=$(wait_rows "$menu" "$MENU_ROWS") || exit 1
  point_row "$menu" "$n" "$rows"
  zv_press_button 1
  wait_no_popups
}

# Saves to PATH through the real save dialog titled TITLE, once it is up;
# the caller answers the box that follows.
save_in_dialog() {
  local title=$1 path=$2 dlg
  dlg=$(zv_wait_window "$title" 20) || exit 1
  zv_wait_active "$dlg" 10
  xdotool key ctrl+a
  xdotool type --delay 5 -- "$path"
  zv_confirm_dialog "$dlg"
}

# Chooses row N of the view's menu, whose save dialog is titled TITLE, and
# saves to PATH through it; the caller answers the box that follows.
save_from_menu() {
  choose_menu_row "$1"
  save_in_dialog "$2" "$3"
}
