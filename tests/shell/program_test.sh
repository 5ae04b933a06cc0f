#!/usr/bin/env bash
# Starts the real program (on the test's display), checks that it comes up
# with its host, bar and DATA panel and no message box (so its default
# textures were found), closes the host through the window manager and
# expects exit code 1.
#   program_test.sh <program>                  the program as built
#   program_test.sh --installed <build folder>  installed into a fresh prefix
#                                              and started from <prefix>/bin,
#                                              its files in share/zorvant
set -uo pipefail

if [ "${1:-}" = "--installed" ]; then
  prefix=$(mktemp -d)
  trap 'rm -rf "$prefix"' EXIT
  cmake --install "$2" --prefix "$prefix" >/dev/null || { echo "install failed"; exit 1; }
  program=$prefix/bin/zorvant
  [ -f "$program" ] && [ -x "$program" ] || { echo "$program is not a program"; exit 1; }
  [ -x "$prefix/bin/zorvant-batch" ] || { echo "no $prefix/bin/zorvant-batch"; exit 1; }
  for f in def_1.bmp def_2.bmp texture/earth.bmp Projects/Sun-Earth.txt; do
    [ -f "$prefix/share/zorvant/$f" ] || { echo "missing share/zorvant/$f"; exit 1; }
  done
  # Nothing but the programs in bin: the files are found in share/zorvant.
  [ "$(ls "$prefix/bin" | tr '\n' ' ')" = "zorvant zorvant-batch " ] || { echo "bin holds: $(ls "$prefix/bin")"; exit 1; }
else
  program=$1
fi

"$program" &
pid=$!
fail() {
  echo "$1"
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  exit 1
}

# Top-level windows of the program that the window manager has mapped.
managed() {
  for w in $(xdotool search --all --onlyvisible --pid "$pid" --name '.*' 2>/dev/null); do
    xprop -id "$w" WM_STATE 2>/dev/null | grep -q 'Normal' && xdotool getwindowname "$w"
  done | sort
}

host=""
for _ in $(seq 1 100); do
  host=$(xdotool search --all --onlyvisible --pid "$pid" --name '^ZORVANT$' 2>/dev/null | head -1)
  [ -n "$host" ] && break
  sleep 0.1
done
[ -n "$host" ] || fail "the host window did not appear"
sleep 1
windows=$(managed)
expected=$(printf '%s\n' "DATA dialog" "ZORVANT" "ZORVANT MAIN dialog" | sort)
[ "$windows" = "$expected" ] || fail "windows on screen: [$windows], expected [$expected]"

# Alt+F4 acts on the active window: make that the host first, with a bound.
timeout 20 xdotool windowactivate "$host" || fail "could not activate the host"
for _ in $(seq 1 100); do
  [ "$(timeout 5 xdotool getactivewindow 2>/dev/null)" = "$host" ] && break
  sleep 0.1
done
[ "$(timeout 5 xdotool getactivewindow 2>/dev/null)" = "$host" ] || fail "the host never became the active window"
timeout 20 xdotool key alt+F4 || fail "could not send Alt+F4"
for _ in $(seq 1 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "the program did not end"
wait "$pid"
rc=$?
[ "$rc" = 1 ] || { echo "exit code $rc, expected 1"; exit 1; }
echo "ok"
