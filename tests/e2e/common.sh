# Set-up shared by the end-to-end tests, sourced with the program folder
# (the one holding zorvant, zorvant-batch and Projects/) as $1. Each test
# runs on its own virtual display (tools/with-display.sh starts it).
set -uo pipefail
zv_src=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# shellcheck source=tools/drive.sh
. "$zv_src/tools/drive.sh"

[ -n "${DISPLAY:-}" ] || { echo "needs a display (run it through tools/with-display.sh)" >&2; exit 1; }
[ $# -ge 1 ] || { echo "usage: $0 PROGRAM_FOLDER" >&2; exit 2; }
bindir=$(cd "$1" 2>/dev/null && pwd -P) || { echo "no folder $1" >&2; exit 1; }
[ -x "$bindir/zorvant" ] || { echo "no program $bindir/zorvant" >&2; exit 1; }

work=$(mktemp -d)
# The scratch folder (screenshots) stays when a test fails.
zv_cleanup() {
  local rc=$?
  if [ -n "$ZV_PID" ] && kill -0 "$ZV_PID" 2>/dev/null; then
    kill "$ZV_PID" 2>/dev/null
    wait "$ZV_PID" 2>/dev/null
  fi
  if [ "$rc" = 0 ]; then rm -rf "$work"; else echo "files of the failed test: $work" >&2; fi
}
trap zv_cleanup EXIT

zv_start_program() { zv_start "$bindir/zorvant" "$work"; }

# Fails unless the two values are equal.
expect_eq() {
  [ "$2" = "$3" ] || zv_die "$1: got \"$2\", expected \"$3\""
}

# Waits until GEOMETRY changes from REF (file), failing with WHAT after SECONDS.
expect_change() {
  local what=$1 geom=$2 ref=$3 new=$4 seconds=$5
  zv_wait_change "$geom" "$ref" "$new" "$seconds" || zv_die "$what: no change on the screen within $seconds s"
}

# Fails when screenshots A and B differ in more than LIMIT pixels.
expect_same() {
  local what=$1 n
  n=$(zv_diff "$2" "$3")
  [ "$n" -le "${4:-0}" ] || zv_die "$what: $n pixels changed"
}

# Ends the program with END PROGRAM and checks how it ended: exit code 1 and
# nothing on standard error but Qt's known lines.
end_program() {
  local stray
  zv_end
  expect_eq "exit code after END PROGRAM" "$ZV_RC" 1
  stray=$(zv_stray_stderr)
  [ -z "$stray" ] || zv_die "unexpected standard error: $stray"
}

# --- panels ---------------------------------------------------------------------

# Replaces the text of the field at client rectangle (X, Y, W, H) of window
# WIN by TEXT, with the real pointer and keyboard.
zv_type_field() {
  zv_click "$1" "$2" "$3" "$4" "$5"
  xdotool key ctrl+a
  xdotool type --delay 5 -- "$6"
}

# Shows the tool panel TITLE with its bar button at client rectangle (X, Y,
# W, H) of the bar and prints its window once it is on the screen.
zv_show_panel() {
  zv_click "$ZV_BAR" "$2" "$3" "$4" "$5"
  zv_wait_window "$1" 10
}

# The pointer out of every window of the program (a hovered button looks
# other than a resting one).
zv_pointer_away() { zv_move 1900 1060; }

# A project file made from the example EXAMPLE with the mass of body 1 and
# body 2 replaced by M1 and M2 (the file's number form), written to FILE.
zv_project_with_masses() {
  local example=$1 m1=$2 m2=$3 file=$4
  awk -v m1="$m1" -v m2="$m2" 'BEGIN { RS = "\r\n"; ORS = "\r\n" }
    /^"MASS",/ { n++; print "\"MASS\"," (n == 1 ? m1 : m2); next } { print }' "$example" >"$file" ||
    zv_die "cannot write $file"
}

# Waits up to 5 s until GEOMETRY on the screen holds still (alike over
# three tenths of a second: a busy program may take that long from one look
# of a control to the next) and leaves the picture in FILE.
zv_wait_still() {
  local geom=$1 file=$2 end same=0
  end=$(( $(zv_ms) + 5000 ))
  zv_grab "$file" "$geom"
  while [ "$same" -lt 3 ]; do
    sleep 0.1
    zv_grab "$file.next.png" "$geom"
    if [ "$(zv_diff "$file" "$file.next.png")" = 0 ]; then
      same=$((same + 1))
    else
      same=0
      mv "$file.next.png" "$file"
    fi
    [ "$(zv_ms)" -lt "$end" ] || zv_die "$geom on the screen kept changing for 5 s"
  done
  rm -f "$file.next.png"
}

# Waits up to SECONDS until GEOMETRY on the screen looks exactly as the image
# REF (taken of the same GEOMETRY), failing with WHAT and the pixels still
# different.
expect_becomes() {
  local what=$1 geom=$2 ref=$3 seconds=$4 end n
  end=$(( $(zv_ms) + seconds * 1000 ))
  while :; do
    zv_grab "$ZV_WORK/becomes.png" "$geom"
    n=$(zv_diff "$ref" "$ZV_WORK/becomes.png")
    [ "$n" = 0 ] && return 0
    [ "$(zv_ms)" -lt "$end" ] || zv_die "$what: $n pixels differ after $seconds s"
    sleep 0.1
  done
}

# STOP as zv_stop_run, then waits until STOP has done all it does: its last
# step gives the DATA panel's fields back (their greyed look goes), after
# the DATA fields, the time display and the view show where the run ended.
zv_stop_run_whole() {
  local dt
  dt=$(zv_rect "$ZV_DATA" 115 45 100 20) || exit 1
  zv_grab "$ZV_WORK/dt-greyed.png" "$dt"
  zv_stop_run
  zv_wait_change "$dt" "$ZV_WORK/dt-greyed.png" "$ZV_WORK/dt-back.png" 10 ||
    zv_die "the DATA fields were not given back within 10 s of STOP"
}

# Presses START and waits until the run has begun: START's first step
# greys the DATA panel's fields (the pointer stays on START meanwhile: a
# press the program takes after the pointer has left is no press).
zv_start_run() {
  local dt
  dt=$(zv_rect "$ZV_DATA" 115 45 100 20) || exit 1
  zv_grab "$ZV_WORK/dt-enabled.png" "$dt"
  zv_press_start
  zv_wait_change "$dt" "$ZV_WORK/dt-enabled.png" "$ZV_WORK/dt-greyed-now.png" 10 ||
    zv_die "START did not start a run within 10 s (the DATA fields are not greyed)"
}
