#!/usr/bin/env bash
# The README's run command on a machine without a display: run.sh, with
# DISPLAY unset and the program already built (ZV_BUILD_DIR, so nothing is
# built here), starts its own virtual display, runs the Sun-Earth example
# and saves a screenshot. The screenshot must exist, lie on the 1920 x 1080
# screen it was taken of, hold the host's view and show the orbit's trail in
# it; the program must have ended with exit code 1.
#   run_headless_test.sh BUILD_FOLDER
set -uo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:?usage: run_headless_test.sh BUILD_FOLDER}" && pwd -P)
. "$src/tools/drive.sh"

work=$(mktemp -d)
trap 'rc=$?; [ $rc = 0 ] && rm -rf "$work" || echo "files of the failed test: $work" >&2' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

shot="$work/a shot.png"
env -u DISPLAY ZV_BUILD_DIR="$build" "$src/run.sh" --screenshot "$shot" --seconds 2 >"$work/run.txt" 2>&1
rc=$?
sed 's/^/  run.sh: /' "$work/run.txt"
[ "$rc" = 0 ] || fail "run.sh ended with status $rc"
grep -q 'exit code 1' "$work/run.txt" || fail "run.sh does not say that the program ended with exit code 1"
grep -qE '^\[[0-9]+/[0-9]+\]' "$work/run.txt" && fail "run.sh built the program although ZV_BUILD_DIR was given"
[ -s "$shot" ] || fail "no screenshot $shot"

# The PNG keeps its place on the screen: size, then the page (screen size
# and offset).
read -r w h pw ph px py < <(identify -format '%w %h %W %H %X %Y\n' "$shot" | tr -d '+')
[ "$pw" = 1920 ] && [ "$ph" = 1080 ] || fail "screenshot taken of a ${pw}x$ph screen, expected 1920x1080"
# The host (1024 x 500 client area at x = 1920/2 - 512 = 448, y = 100, in
# its frame of a few pixels) lies inside the shot.
[ "$px" -le 448 ] && [ "$py" -le 100 ] && [ $((px + w)) -ge 1476 ] && [ $((py + h)) -ge 604 ] ||
  fail "the screenshot (${w}x$h at $px,$py) does not hold the host's view"
[ $((px + w)) -le 1920 ] && [ $((py + h)) -le 1080 ] || fail "the screenshot (${w}x$h at $px,$py) runs off the screen"

# The trail in the view: its part below the TIME panel, inside the host's
# client area, where nothing else is yellow. How long it is depends on the
# machine's speed; a few pixels of it are enough.
view="1000x390+$((460 - px))+$((205 - py))"
trail=$(zv_yellow "$shot" "$view")
[ "$trail" -ge 10 ] || fail "only $trail trail-coloured pixels in the view"
echo "ok (${w}x$h screenshot, $trail trail pixels)"
