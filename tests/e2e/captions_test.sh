#!/usr/bin/env bash
# Message boxes carry exactly the program's captions: the missing-texture
# box (the program folder without def_1.bmp) has an empty caption, not the
# program's name; and a narrow box ("Nothing changed !", caption "ZORVANT")
# is wide enough for its caption: the caption's text in its title bar is
# as wide as in the title bar of a wide window of that title (xmessage).
#   captions_test.sh PROGRAM_FOLDER
# shellcheck source=tests/e2e/common.sh
. "$(dirname "$0")/common.sh"
# shellcheck source=tests/e2e/wm.sh
. "$(dirname "$0")/wm.sh"

# A copy of the program folder without the first default texture.
prog=$work/prog
mkdir -p "$prog"
cp -r "$bindir/zorvant" "$bindir/Projects" "$bindir/texture" "$bindir/def_2.bmp" "$prog/"

# The program's shown box (a dialog window) whose name is exactly empty.
unnamed_window() {
  local w
  for w in $(xdotool search --all --onlyvisible --pid "$ZV_PID" --class '.' 2>/dev/null); do
    xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_DIALOG || continue
    xprop -id "$w" _NET_WM_NAME 2>/dev/null | grep -Eq '^_NET_WM_NAME\(UTF8_STRING\) = ("")?$' &&
      xprop -id "$w" WM_NAME 2>/dev/null | grep -Eq '^WM_NAME\([A-Z0-9_]+\) = ("")?$' && { echo "$w"; return 0; }
  done
  return 1
}

"$prog/zorvant" >"$work/stdout.txt" 2>"$work/stderr.txt" &
ZV_PID=$!
ZV_ERR=$work/stderr.txt
ZV_WORK=$work
# Once for each of the bar's two showings at start-up.
for i in 1 2; do
  end=$(( $(zv_ms) + 20000 ))
  until box=$(unnamed_window); do
    kill -0 "$ZV_PID" 2>/dev/null || zv_die "the program ended before its missing-texture box $i"
    if [ "$(zv_ms)" -ge "$end" ]; then
      names=$(for w in $(xdotool search --all --onlyvisible --pid "$ZV_PID" --class '.' 2>/dev/null); do
                printf '"%s" ' "$(xdotool getwindowname "$w")"; done)
      zv_die "no box with an empty caption (missing texture $i); the program's windows: $names"
    fi
    sleep 0.05
  done
  xdotool windowactivate "$box" 2>/dev/null
  zv_key "$box" Return
  zv_wait_unmapped "$box" 10
done
ZV_BAR=$(zv_wait_window "ZORVANT MAIN dialog" 30) || exit 1
ZV_HOST=$(zv_wait_window "ZORVANT" 30) || exit 1

# The title text of window W (active), cut out of the middle of its title
# bar (both window managers centre it there, clear of the icon and the
# buttons) and trimmed to the text, into FILE.
title_text() {
  local w=$1 file=$2 fx fy fw _fh t
  zv_wait_active "$w" 10
  read -r fx fy fw _fh < <(zv_frame_rect "$w")
  read -r _ _ t _ < <(xprop -id "$w" _NET_FRAME_EXTENTS | sed -n "s/.*= *//p" | tr -d ",")
  zv_grab "$work/title.png" "120x$((t - 6))+$((fx + fw / 2 - 60))+$((fy + 3))"
  convert "$work/title.png" +repage -fuzz 25% -trim +repage "$file"
}

# "Nothing changed !": the VIEW panel's OBJECT 1 and the image dialog cancelled.
zv_click "$ZV_BAR" 192 10 32 32
view_panel=$(zv_wait_window "VIEW dialog" 10) || exit 1
zv_click "$view_panel" 11 30 60 20
dlg=$(zv_wait_window "Open texture image" 10) || exit 1
zv_key "$dlg" Escape
box=$(zv_wait_window "ZORVANT" 10 "$ZV_HOST") || exit 1
title_text "$box" "$work/box-title.png"
xmessage -title ZORVANT -geometry 700x80+100+700 "a wide window" 2>/dev/null &
xm=$!
# (xmessage gives no process id: found by its class.)
wide=$(xdotool search --sync --onlyvisible --classname '^xmessage$' | head -n 1)
xdotool windowactivate "$wide"
title_text "$wide" "$work/wide-title.png"
kill "$xm"
box_w=$(identify -format '%w' "$work/box-title.png")
wide_w=$(identify -format '%w' "$work/wide-title.png")
# A cut caption is shorter ("ZO... NT"): its ellipsis takes less room.
[ "$box_w" -ge "$wide_w" ] || zv_die "the box's caption is cut: its title text is $box_w pixels wide, the caption in full $wide_w"
zv_key "$box" Return
zv_wait_unmapped "$box" 10
# The textures are loaded again after the dialog: the missing one is told again.
end=$(( $(zv_ms) + 10000 ))
until box=$(unnamed_window); do
  [ "$(zv_ms)" -lt "$end" ] || zv_die "no missing-texture box after the image dialog"
  sleep 0.05
done
xdotool windowactivate "$box" 2>/dev/null
zv_key "$box" Return
zv_wait_unmapped "$box" 10

end_program
echo "ok"
