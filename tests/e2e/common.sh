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
