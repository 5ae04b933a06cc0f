#!/usr/bin/env bash
# Shows ZORVANT at work on the current display and takes a screenshot, with
# real pointer and keyboard input: sets the frame rate, loads the
# Sun-Earth example through the open dialog, shows the TIME panel, presses
# START, waits until the view moves and lets the trail grow, takes the
# screenshot, presses STOP and END PROGRAM.
#   tools/demo.sh [--out FILE] [--fps F] [--seconds N] PROGRAM_FOLDER
# PROGRAM_FOLDER holds the zorvant program, with its Projects/ folder beside
# it (a build folder) or in ../share/zorvant/ (installed, /usr/bin). The
# screenshot (default zorvant-screenshot.png) covers the program's windows;
# the PNG keeps its place on the screen as its page offset. F is the frame
# rate, 1, 2, 5, 10 or 20 (default 5: the 100-point trail then spans 20 s,
# more than the example's orbit of about 15 s on a typical machine). N
# (default 12) is how long the run goes on after the view first moved.
# Meant for a private display (run.sh starts one); it moves the pointer.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tools/drive.sh
. "$here/drive.sh"

out=zorvant-screenshot.png
fps=5
hold=12
while [ $# -gt 1 ]; do
  case $1 in
    --out) out=$2; shift 2 ;;
    --fps) fps=$2; shift 2 ;;
    --seconds) hold=$2; shift 2 ;;
    *) break ;;
  esac
done
[ $# = 1 ] || { echo "usage: tools/demo.sh [--out FILE] [--fps F] [--seconds N] PROGRAM_FOLDER" >&2; exit 2; }
case $hold in ''|*[!0-9]*) echo "--seconds takes a whole number" >&2; exit 2 ;; esac
# Presses of CHANGE FPS from the start-up rate of 1 FPS.
case $fps in
  1) presses=0 ;; 2) presses=1 ;; 5) presses=2 ;; 10) presses=3 ;; 20) presses=4 ;;
  *) echo "--fps takes 1, 2, 5, 10 or 20" >&2; exit 2 ;;
esac
[ -n "${DISPLAY:-}" ] || { echo "no display (DISPLAY is not set)" >&2; exit 2; }
bindir=$(cd "$1" 2>/dev/null && pwd -P) || { echo "no folder $1" >&2; exit 2; }
[ -x "$bindir/zorvant" ] || { echo "no program $bindir/zorvant" >&2; exit 2; }
examples=$bindir/Projects
[ -d "$examples" ] || examples=$(cd "$bindir/../share/zorvant/Projects" 2>/dev/null && pwd -P) || examples=$bindir/Projects
[ -f "$examples/Sun-Earth.txt" ] || { echo "no example $examples/Sun-Earth.txt" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

zv_start "$bindir/zorvant" "$work"
zv_say "ZORVANT is up: host, control bar and DATA panel on the screen."

label=$(zv_rect "$ZV_BAR" 400 8 80 15) || exit 1
for ((i = 0; i < presses; i++)); do
  zv_grab "$work/fps0.png" "$label"
  zv_press_fps
  zv_wait_change "$label" "$work/fps0.png" "$work/fps1.png" 10 || zv_die "CHANGE FPS did not change the frame-rate label"
done

zv_load "Sun-Earth.txt" "$examples/Sun-Earth.txt"
zv_say "Loaded $examples/Sun-Earth.txt through the open dialog."

zv_press_show_time
time_panel=$(zv_wait_window "TIME dialog" 10) || exit 1

view=$(zv_view_rect) || exit 1
zv_grab "$work/view0.png" "$view"
zv_press_start
started=$(zv_ms)
zv_wait_change "$view" "$work/view0.png" "$work/view1.png" 20 || zv_die "the view did not move within 20 s of START"
moved=$(( $(zv_ms) - started ))
zv_say "Pressed START at $fps FPS; the view moved after $((moved / 1000)).$(printf '%03d' $((moved % 1000))) s. Letting it run ${hold} s."
sleep "$hold"

# The screenshot spans the program's windows on the screen.
zv_grab "$work/screen.png"
read -r left top right bottom < <(
  for w in "$ZV_HOST" "$ZV_BAR" "$ZV_DATA" "$time_panel"; do zv_frame_rect "$w"; done |
    awk 'NR == 1 { l = $1; t = $2; r = $1 + $3; b = $2 + $4 }
         { if ($1 < l) l = $1; if ($2 < t) t = $2
           if ($1 + $3 > r) r = $1 + $3; if ($2 + $4 > b) b = $2 + $4 }
         END { print l, t, r, b }')
margin=8
left=$(( left > margin ? left - margin : 0 )); top=$(( top > margin ? top - margin : 0 ))
read -r sw sh < <(identify -format '%w %h' "$work/screen.png")
right=$(( right + margin < sw ? right + margin : sw )); bottom=$(( bottom + margin < sh ? bottom + margin : sh ))
geom="$((right - left))x$((bottom - top))+$left+$top"
if ! convert "$work/screen.png" -crop "$geom" "$work/shot.png" || ! cp "$work/shot.png" "$out"; then
  zv_die "could not write the screenshot $out"
fi
zv_say "Screenshot of the running program: $out ($((right - left)) x $((bottom - top)) pixels at $left,$top of the ${sw} x ${sh} screen)."

zv_stop_run
zv_end
stray=$(zv_stray_stderr)
[ -z "$stray" ] || zv_say "The program wrote to standard error: $stray"
[ "$ZV_RC" = 1 ] || { zv_say "FAIL: the program ended with exit code $ZV_RC, expected 1"; exit 1; }
zv_say "Pressed STOP and END PROGRAM: ZORVANT ended normally (exit code 1)."
