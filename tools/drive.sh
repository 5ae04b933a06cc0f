# Drives the real ZORVANT program from outside, as a user would: real X
# pointer and keyboard input through xdotool, judged by screenshots
# (ImageMagick) and by the files it writes. Sourced (not run) by
# tools/demo.sh and the end-to-end tests; needs DISPLAY, xdotool, xwininfo,
# xprop and ImageMagick.
#
# Every wait polls for the event it waits for (a window, a pixel change, the
# end of the process) with a time limit; nothing sleeps for a fixed time.
# A function that cannot do its job calls zv_die, which ends the program and
# the calling script with status 1 (inside $(...) only the subshell, so a
# value taken that way is followed by "|| exit 1").
#
# Control positions are client-area positions inside the program's windows,
# as the program lays them out; a click goes to the control's centre.

ZV_PID=""     # the program's process id
ZV_HOST=""    # X windows: the render host, the control bar, the DATA panel
ZV_BAR=""
ZV_DATA=""
ZV_ERR=""     # file with the program's standard error
ZV_OUT=""     # file with the program's standard output
ZV_WORK=""    # scratch folder (screenshots, files)
ZV_RC=""      # exit code, once the program has ended

# Lines Qt itself may print on standard error; anything else there is a fault.
ZV_QT_NOISE='^QStandardPaths: '

zv_say() { printf '%s\n' "$*" >&2; }

# Every xdotool request has a bound: one that waits for the window manager
# or the server (--sync, typing) and gets no answer ends the test naming
# itself, instead of hanging until the test runner's time-out.
ZV_XDO_SECONDS=20
xdotool() {
  local rc=0
  timeout -k 2 "$ZV_XDO_SECONDS" xdotool "$@" || rc=$?
  if [ "$rc" = 124 ] || [ "$rc" = 137 ]; then
    zv_die "waited $ZV_XDO_SECONDS s for \"xdotool $*\" to finish"
  fi
  return "$rc"
}

zv_die() {
  zv_say "FAIL: $*"
  if [ -n "$ZV_PID" ] && kill -0 "$ZV_PID" 2>/dev/null; then
    if [ -n "${ZV_WORK:-}" ] && [ -d "$ZV_WORK" ]; then
      import -window root "$ZV_WORK/failure.png" 2>/dev/null && zv_say "screen at the failure: $ZV_WORK/failure.png"
    fi
    kill "$ZV_PID" 2>/dev/null
    wait "$ZV_PID" 2>/dev/null
  fi
  if [ -n "$ZV_ERR" ] && [ -s "$ZV_ERR" ]; then
    zv_say "program's standard error:"
    sed 's/^/  /' "$ZV_ERR" >&2
  fi
  exit 1
}

# Milliseconds since the epoch (the separator follows the locale).
zv_ms() {
  local t=${EPOCHREALTIME//[.,]/}
  echo $((10#$t / 1000))
}

# --- windows -----------------------------------------------------------------

# The program's mapped top-level window whose name is exactly TITLE, other
# than the windows given after it; nothing and status 1 when there is none.
zv_window_now() {
  local title=$1 w x skip
  shift
  for w in $(xdotool search --all --onlyvisible --pid "$ZV_PID" --name '.' 2>/dev/null); do
    [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "$title" ] || continue
    skip=0
    for x in "$@"; do [ "$w" = "$x" ] && skip=1; done
    [ "$skip" = 0 ] && { echo "$w"; return 0; }
  done
  return 1
}

# Waits up to SECONDS for the window TITLE (exclusions as above) and prints it.
zv_wait_window() {
  local title=$1 seconds=$2 end w
  shift 2
  end=$(( $(zv_ms) + seconds * 1000 ))
  while :; do
    w=$(zv_window_now "$title" "$@") && { echo "$w"; return 0; }
    kill -0 "$ZV_PID" 2>/dev/null || zv_die "the program ended while waiting for \"$title\""
    [ "$(zv_ms)" -lt "$end" ] || zv_die "no window \"$title\" after ${seconds} s"
    sleep 0.05
  done
}

# Waits up to SECONDS until window W is no longer mapped.
zv_wait_unmapped() {
  local w=$1 seconds=$2 end
  end=$(( $(zv_ms) + seconds * 1000 ))
  while xwininfo -id "$w" 2>/dev/null | grep -q 'IsViewable'; do
    [ "$(zv_ms)" -lt "$end" ] || zv_die "window $w ($(xdotool getwindowname "$w" 2>/dev/null)) still shown after ${seconds} s"
    sleep 0.05
  done
}

# Waits up to SECONDS until window W has the keyboard focus (typing goes there).
zv_wait_active() {
  local w=$1 seconds=$2 end
  end=$(( $(zv_ms) + seconds * 1000 ))
  until [ "$(xdotool getactivewindow 2>/dev/null)" = "$w" ]; do
    [ "$(zv_ms)" -lt "$end" ] || zv_die "window $w ($(xdotool getwindowname "$w" 2>/dev/null)) did not get the focus"
    sleep 0.05
  done
}

# Waits up to SECONDS until window W's name is exactly TITLE.
zv_wait_title() {
  local w=$1 title=$2 seconds=$3 end
  end=$(( $(zv_ms) + seconds * 1000 ))
  until [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "$title" ]; do
    [ "$(zv_ms)" -lt "$end" ] || zv_die "window $w is named \"$(xdotool getwindowname "$w" 2>/dev/null)\", expected \"$title\""
    sleep 0.05
  done
}

# Client area of window W on the screen: "x y width height".
zv_client() {
  xwininfo -id "$1" 2>/dev/null | awk '
    /Absolute upper-left X:/ { x = $4 }
    /Absolute upper-left Y:/ { y = $4 }
    /^  Width:/ { w = $2 }
    /^  Height:/ { h = $2 }
    END { if (w == "") exit 1; print x, y, w, h }'
}

# Window W with its frame: "x y width height".
zv_frame_rect() {
  local x y w h l r t b
  read -r x y w h < <(zv_client "$1") || return 1
  read -r l r t b < <(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n "s/.*= *//p" | tr -d ",")
  echo $((x - ${l:-0})) $((y - ${t:-0})) $((w + ${l:-0} + ${r:-0})) $((h + ${t:-0} + ${b:-0}))
}

# Top-left corner of window W's frame (the window manager's decorations
# included): "x y". A window without decorations is its own frame.
zv_frame_origin() {
  local x y _w _h
  read -r x y _w _h < <(zv_frame_rect "$1") || return 1
  echo "$x $y"
}

# --- input ---------------------------------------------------------------------

# Moves the pointer to client position (CX, CY) of window W.
zv_point() {
  local w=$1 cx=$2 cy=$3 x y _w _h
  read -r x y _w _h < <(zv_client "$w") || zv_die "window $w is gone"
  zv_move $((x + cx)) $((y + cy))
}

# Moves the pointer to screen position (X, Y) and waits until the server has
# it there (xdotool's own --sync never returns when the pointer is already
# at the place).
zv_move() {
  local end pos
  xdotool mousemove "$1" "$2"
  end=$(( $(zv_ms) + 5000 ))
  until pos=$(xdotool getmouselocation 2>/dev/null) && [[ $pos == "x:$1 y:$2 "* ]]; do
    [ "$(zv_ms)" -lt "$end" ] || zv_die "the pointer did not reach $1,$2"
    sleep 0.01
  done
}

# Clicks mouse button B (1 left) where the pointer is, holding it down for
# 50 ms as a hand does: a window manager that takes the press first (to
# focus and raise the window) and hands it on can lose a press and release
# that arrive in the same instant, as xfwm4 does when the machine is busy.
zv_press_button() {
  xdotool mousedown "${1:-1}"
  sleep 0.05
  xdotool mouseup "${1:-1}"
}

# Presses mouse button B (1 left) to start a drag, and pauses as a hand
# does before it moves: a window manager asked to move or resize a window
# measures the drag from where the pointer is when it takes over, which a
# busy one does late.
zv_drag_start() {
  xdotool mousedown "${1:-1}"
  sleep 0.15
}

# Clicks mouse button B (1 left) at the centre of the control at client
# position (CX, CY) with size (CW, CH) of window W.
zv_click() {
  local w=$1 cx=$2 cy=$3 cw=$4 ch=$5 b=${6:-1}
  zv_point "$w" $((cx + cw / 2)) $((cy + ch / 2))
  zv_press_button "$b"
}

# Presses a key (xdotool's key names) in window W, once W has the focus.
zv_key() {
  zv_wait_active "$1" 10
  xdotool key "$2"
}

# --- screenshots ---------------------------------------------------------------

# Screen rectangle of client rectangle (CX, CY, CW, CH) of window W, as
# ImageMagick geometry "WxH+X+Y".
zv_rect() {
  local w=$1 cx=$2 cy=$3 cw=$4 ch=$5 x y _w _h
  read -r x y _w _h < <(zv_client "$w") || zv_die "window $w is gone"
  echo "${cw}x${ch}+$((x + cx))+$((y + cy))"
}

# Takes a screenshot of the whole screen, or of GEOMETRY, into FILE. The PNG
# keeps its place on the screen (its page offset).
zv_grab() {
  local file=$1 geom=${2:-}
  if [ -n "$geom" ]; then
    import -window root -crop "$geom" "$file" 2>/dev/null || zv_die "no screenshot"
  else
    import -window root "$file" 2>/dev/null || zv_die "no screenshot"
  fi
}

# Number of pixels in which two images of the same size differ.
zv_diff() {
  local n
  n=$(compare -metric AE "$1" "$2" null: 2>&1)
  case $n in
    ''|*[!0-9]*) zv_die "cannot compare $1 and $2: $n" ;;
  esac
  echo "$n"
}

# The trail-coloured (yellow: the smaller of red and green exceeds blue by
# more than 15 %) pixels of FILE, or of its part GEOMETRY (measured from the
# image's own top-left corner, whatever its page offset), as a mask (white
# where yellow) in OUT.
zv_yellow_mask() {
  local file=$1 out=$2 geom=${3:-}
  local crop=()
  [ -n "$geom" ] && crop=(-crop "$geom")
  convert "$file" +repage "${crop[@]}" +repage -write mpr:zv +delete \
    \( mpr:zv -channel R -separate \) \( mpr:zv -channel G -separate \) +channel \
    -evaluate-sequence min \( mpr:zv -channel B -separate \) +channel \
    -compose minus_src -composite -threshold 15% "$out"
}

# Number of trail-coloured pixels in FILE, or in its part GEOMETRY.
zv_yellow() {
  local mask rc=0
  mask=$(mktemp --suffix=.png) || return 1
  zv_yellow_mask "$1" "$mask" "${2:-}" && convert "$mask" -format '%[fx:round(mean*w*h)]' info: || rc=1
  rm -f "$mask"
  return "$rc"
}

# Waits up to SECONDS until GEOMETRY on the screen differs from the image
# REF (taken of the same GEOMETRY); leaves the changed picture in NEW.
zv_wait_change() {
  local geom=$1 ref=$2 new=$3 seconds=$4 end
  end=$(( $(zv_ms) + seconds * 1000 ))
  while :; do
    zv_grab "$new" "$geom"
    [ "$(zv_diff "$ref" "$new")" -gt 0 ] && return 0
    [ "$(zv_ms)" -lt "$end" ] || return 1
    sleep 0.1
  done
}

# Screen rectangle of the render view: the host's client area less an
# 8-pixel margin and less the top 100 pixels, where the TIME panel sits.
zv_view_rect() {
  local x y w h
  read -r x y w h < <(zv_client "$ZV_HOST") || zv_die "the host is gone"
  echo "$((w - 16))x$((h - 108))+$((x + 8))+$((y + 100))"
}

# --- the program ---------------------------------------------------------------

# Starts PROGRAM (with the scratch folder WORK) and waits until its host,
# bar and DATA panel are on the screen.
zv_start() {
  local program=$1
  ZV_WORK=$2
  ZV_ERR=$ZV_WORK/stderr.txt
  ZV_OUT=$ZV_WORK/stdout.txt
  ZV_RC=""
  "$program" >"$ZV_OUT" 2>"$ZV_ERR" &
  ZV_PID=$!
  ZV_BAR=$(zv_wait_window "ZORVANT MAIN dialog" 30) || exit 1
  ZV_DATA=$(zv_wait_window "DATA dialog" 30) || exit 1
  ZV_HOST=$(zv_wait_window "ZORVANT" 30) || exit 1
  # The host is the one window of that name that has no owner; a message
  # box captioned like it has one.
  if xprop -id "$ZV_HOST" WM_TRANSIENT_FOR 2>/dev/null | grep -q "window id"; then
    zv_die "a message box \"ZORVANT\" came up at start-up"
  fi
}

# The bar's buttons and the DATA panel's buttons (client rectangles).
zv_press_start()     { zv_click "$ZV_BAR" 6 10 32 32; }
zv_press_stop()      { zv_click "$ZV_BAR" 40 10 32 32; }
zv_press_show_time() { zv_click "$ZV_BAR" 158 10 32 32; }
zv_press_fps()       { zv_click "$ZV_BAR" 400 30 80 20; }
zv_press_end()       { zv_click "$ZV_BAR" 600 10 31 31; }
zv_press_load()      { zv_click "$ZV_DATA" 10 10 32 32; }

# Presses STOP during a run and waits until the bar shows the run stopped
# (START no longer greyed); a busy program may draw a frame or two of the
# run after the click, so what shows before that is not yet the end.
zv_stop_run() {
  local start
  start=$(zv_rect "$ZV_BAR" 6 10 32 32) || exit 1
  zv_grab "$ZV_WORK/start-greyed.png" "$start"
  zv_press_stop
  zv_wait_change "$start" "$ZV_WORK/start-greyed.png" "$ZV_WORK/start-back.png" 10 ||
    zv_die "the bar did not show the run stopped within 10 s of STOP"
}
zv_press_save()      { zv_click "$ZV_DATA" 50 10 32 32; }

# Confirms file dialog DLG with Enter and waits until it has gone. Its file
# name box offers completions while a name is typed, and an Enter that
# comes while that list is up only closes the list: when the dialog is
# still shown and still has the focus a moment later, Enter is pressed
# again (three times at most).
zv_confirm_dialog() {
  local dlg=$1 try end
  for try in 1 2 3; do
    xdotool key Return
    end=$(( $(zv_ms) + 3000 ))
    while xwininfo -id "$dlg" 2>/dev/null | grep -q 'IsViewable'; do
      [ "$(zv_ms)" -lt "$end" ] || break
      sleep 0.05
    done
    xwininfo -id "$dlg" 2>/dev/null | grep -q 'IsViewable' || return 0
    [ "$(xdotool getactivewindow 2>/dev/null)" = "$dlg" ] || break
    zv_say "the $(xdotool getwindowname "$dlg" 2>/dev/null) dialog is still up after Enter; Enter again"
  done
  zv_wait_unmapped "$dlg" 10
}

# Loads a project through the real open dialog: Load, type NAME into the
# dialog's file name box, Enter. Waits until the dialog has gone and the
# DATA panel's title names the file (PATH: the full path the title must
# show).
zv_load() {
  local name=$1 path=$2 dlg
  zv_press_load
  dlg=$(zv_wait_window "Open Project" 20) || exit 1
  zv_wait_active "$dlg" 10
  xdotool type --delay 5 -- "$name"
  zv_confirm_dialog "$dlg"
  zv_wait_title "$ZV_DATA" "DATA dialog - $path" 10
}

# Saves through the real save dialog: Save, replace the proposed name by
# PATH (or, when PATH is empty, keep the proposed one), Enter. Waits until
# the dialog has gone and the DATA panel's title names the file (SHOWN, by
# default PATH; it does so once the file is written, so a save that asks
# about overwriting or fails passes "-" to wait for nothing); the caller
# answers the message box that follows. With BOXES, that many message boxes
# captioned "Zorvant" (a density of 0) are answered before the dialog.
zv_save() {
  local path=$1 shown=${2:-$1} boxes=${3:-0} dlg i
  zv_press_save
  for ((i = 0; i < boxes; i++)); do zv_answer_box "Zorvant" Return; done
  dlg=$(zv_wait_window "Save Project" 20) || exit 1
  zv_wait_active "$dlg" 10
  if [ -n "$path" ]; then
    xdotool key ctrl+a
    xdotool type --delay 5 -- "$path"
  fi
  zv_confirm_dialog "$dlg"
  [ "$shown" = "-" ] || zv_wait_title "$ZV_DATA" "ZORVANT DATA - $shown" 10
}

# Waits for a message box captioned TITLE, answers it with KEY (Return: its
# default button) and waits until it has gone.
zv_answer_box() {
  local title=$1 key=$2 box
  box=$(zv_wait_window "$title" 10 "$ZV_HOST") || exit 1
  zv_key "$box" "$key"
  zv_wait_unmapped "$box" 10
}

# Waits up to 20 s for the program to end, failing with "the program did
# not end WHEN"; its exit code goes to ZV_RC.
zv_wait_end() {
  local when=$1 end
  end=$(( $(zv_ms) + 20000 ))
  while kill -0 "$ZV_PID" 2>/dev/null; do
    [ "$(zv_ms)" -lt "$end" ] || zv_die "the program did not end $when"
    sleep 0.05
  done
  if wait "$ZV_PID"; then ZV_RC=0; else ZV_RC=$?; fi
  ZV_PID=""
}

# Presses END PROGRAM and waits for the process to end (zv_wait_end).
zv_end() {
  zv_press_end
  zv_wait_end "after END PROGRAM"
}

# Lines of the program's standard error that Qt's known messages do not explain.
zv_stray_stderr() {
  grep -v -E "$ZV_QT_NOISE" "$ZV_ERR" || true
}
