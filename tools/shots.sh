#!/usr/bin/env bash
# Pictures of the program in each of its looks on screens of 1, 1.5 and 2
# device pixels a layout pixel, driven by the keyboard alone, with the
# contrasts measured from their pixels (tools/contrast.py).
#   ZV_SCREEN=3840x2160 tools/with-display.sh tools/shots.sh PROGRAM_FOLDER OUTDIR [SCALES] [LOOKS]
# SCALES defaults to "1 1.5 2", LOOKS to "dark light hc-dark hc-light".
# Each picture shows the Sun-Earth example stopped after a short run, with
# the bar, the view and every panel, and the keyboard's focus on CHANGE FPS.
# OUTDIR gets <look>-<scale>x.png, <look>-<scale>x-view.png (the view with
# its panels hidden) and contrast.txt.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tools/drive.sh
. "$here/drive.sh"
[ $# -ge 2 ] || { echo "usage: $0 PROGRAM_FOLDER OUTDIR [SCALES] [LOOKS]" >&2; exit 2; }
bindir=$(cd "$1" && pwd -P) || exit 1
out=$2
scales=${3:-1 1.5 2}
looks=${4:-dark light hc-dark hc-light}
mkdir -p "$out"
work=$(mktemp -d)
# The scratch folder (the screen at a failure) stays when something fails.
trap 'rc=$?; if [ "$rc" = 0 ]; then rm -rf "$work"; else echo "files of the failed run: $work" >&2; fi' EXIT
: >"$out/contrast.txt"

key() { xdotool key --clearmodifiers "$1"; sleep 0.15; }

# F6 until window W is the active one.
f6_to() {
  local w=$1 before end seen=""
  for _ in 1 2 3 4 5 6 7 8; do
    before=$(xdotool getactivewindow 2>/dev/null)
    seen+="[$(xdotool getwindowname "$before" 2>/dev/null)] "
    key F6
    # Each press is seen through before the next: a busy window manager
    # can take its time to activate the next window.
    end=$(( $(zv_ms) + 5000 ))
    while [ "$(xdotool getactivewindow 2>/dev/null)" = "$before" ] && [ "$(zv_ms)" -lt "$end" ]; do
      sleep 0.05
    done
    [ "$(xdotool getactivewindow 2>/dev/null)" = "$w" ] && return 0
  done
  [ "$(xdotool getactivewindow 2>/dev/null)" = "$w" ] ||
    zv_die "eight presses of F6 did not reach window $w ($(xdotool getwindowname "$w" 2>/dev/null)); went $seen"
}

# "x y" of window W's client area on the screen.
origin() { zv_client "$1" | awk '{ print $1, $2 }'; }

# Region NAME:KIND of a control at client (X, Y, W, H) of window WIN, in
# the screenshot's pixels (the picture starts at the screen's origin).
region() {
  local name=$1 kind=$2 win=$3 x=$4 y=$5 w=$6 h=$7 ox oy
  read -r ox oy < <(origin "$win")
  awk -v n="$name" -v k="$kind" -v ox="$ox" -v oy="$oy" -v s="$scale" -v x="$x" -v y="$y" -v w="$w" -v h="$h" \
    'BEGIN { printf "%s:%s:%d,%d,%d,%d\n", n, k, ox + x * s, oy + y * s, w * s, h * s }'
}

for scale in $scales; do
  for look in $looks; do
    export XDG_CONFIG_HOME=$work/config-$look-$scale
    export QT_SCALE_FACTOR=$scale
    zv_start "$bindir/zorvant" "$work"
    zv_move 5 5
    zv_wait_active "$ZV_HOST" 10
    # Load the example: F6 to the bar, F6 to the DATA panel's Load, Space.
    f6_to "$ZV_DATA"
    key space
    dlg=$(zv_wait_window "Open Project" 20) || exit 1
    zv_wait_active "$dlg" 10
    xdotool type --delay 5 -- "Sun-Earth.txt"
    zv_confirm_dialog "$dlg"
    zv_wait_title "$ZV_DATA" "DATA dialog - $bindir/Projects/Sun-Earth.txt" 10
    for k in alt+i alt+t alt+v alt+o; do key "$k"; done
    orbit=$(zv_wait_window "ORBIT dialog" 10) || exit 1
    time_panel=$(zv_wait_window "TIME dialog" 10) || exit 1
    if [[ $look == *light ]]; then
      f6_to "$ZV_BAR"
      for k in Left Left Left Return; do key "$k"; done   # THEME CHANGE
    fi
    if [[ $look == hc-* ]]; then
      f6_to "$ZV_HOST"
      key shift+F10
      sleep 0.5
      key Up
      key Return
    fi
    # 20 frames a second, so that the trails fill and fade in a few
    # seconds; the focus stays on CHANGE FPS, whose band then shows.
    f6_to "$ZV_BAR"
    for k in Left Left Left Left Return Return Return Return; do key "$k"; done
    key F5
    sleep 7
    key shift+F5
    sleep 1
    f6_to "$ZV_BAR"
    for k in Left Left Left Left; do key "$k"; done
    zv_move 5 5
    sleep 1
    shot=$out/$look-${scale}x.png
    read -r bx by _ _ < <(zv_frame_rect "$ZV_BAR")
    read -r hx _ hw _ < <(zv_frame_rect "$ZV_HOST")
    read -r _ dy _ dh < <(zv_frame_rect "$ZV_DATA")
    import -window root "$work/full.png" 2>/dev/null || zv_die "no screenshot"
    regions=(
      "$(region "bar label LOOK TO" text "$ZV_BAR" 250 8 118 15)"
      "$(region "bar button CHANGE FPS" text "$ZV_BAR" 404 34 72 12)"
      "$(region "focus band CHANGE FPS" edge "$ZV_BAR" 404 32 72 2)"
      "$(region "bar button edge CHANGE FPS" edge "$ZV_BAR" 400 30 80 20)"
      "$(region "bar button edge (0,0,0)" edge "$ZV_BAR" 250 30 38 20)"
      "$(region "bar button edge START" edge "$ZV_BAR" 6 10 32 32)"
      "$(region "DATA label dt (s)" text "$ZV_DATA" 116 31 98 14)"
      "$(region "DATA field dt" text "$ZV_DATA" 117 47 96 16)"
      "$(region "DATA field edge dt" edge "$ZV_DATA" 115 45 100 20)"
      "$(region "DATA caption OBJECT DATA" text "$ZV_DATA" 625 11 80 11)"
      "$(region "DATA UPDATE PROJECT DATA" text "$ZV_DATA" 118 70 214 14)"
      "$(region "TIME display" text "$time_panel" 176 9 98 18)"
      "$(region "ORBIT figure T (s)" text "$orbit" 340 76 108 15)"
      "$(region "ORBIT caption T (s)" text "$orbit" 238 76 100 15)"
    )
    {
      echo "== $look at ${scale}x"
      "$here/contrast.py" "$work/full.png" "${regions[@]}"
    } >>"$out/contrast.txt"
    convert "$work/full.png" -crop "$((hx + hw - hx))x$((dy + dh - by))+$hx+$by" +repage "$shot"
    # The view alone, its panels hidden, for its trails.
    for k in alt+i alt+t alt+v alt+o; do key "$k"; done
    zv_wait_unmapped "$orbit" 10
    sleep 1
    import -window root "$work/view.png" 2>/dev/null || zv_die "no screenshot"
    "$here/contrast.py" "$work/view.png" "$(region "view trails" trail "$ZV_HOST" 8 8 1000 480)" >>"$out/contrast.txt"
    read -r vx vy vw vh < <(zv_client "$ZV_HOST")
    convert "$work/view.png" -crop "${vw}x${vh}+$vx+$vy" +repage "$out/$look-${scale}x-view.png"
    key ctrl+q
    zv_wait_end "after Ctrl+Q"
  done
done
cat "$out/contrast.txt"
