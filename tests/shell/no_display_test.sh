#!/usr/bin/env bash
# Without an X server the program says so in one line on standard error and
# ends with exit code 2, whatever else the environment holds (a Wayland
# session's variables, QT_QPA_PLATFORM=xcb), instead of Qt's abort.
#   no_display_test.sh PROGRAM
set -uo pipefail
program=$1
fail() { echo "FAIL: $*"; exit 1; }
err=$(mktemp)
trap 'rm -f "$err"' EXIT
# what | environment given (env's -u NAME first, then NAME=VALUE) | what the line names
cases=(
  "DISPLAY unset|-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM|DISPLAY is not set"
  "DISPLAY empty|-u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=|DISPLAY is not set"
  "no server at DISPLAY|-u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:9371|DISPLAY=:9371"
  "a Wayland session without XWayland|-u DISPLAY -u QT_QPA_PLATFORM WAYLAND_DISPLAY=wayland-zv-none XDG_SESSION_TYPE=wayland|DISPLAY is not set"
  "X11 chosen by the user|-u WAYLAND_DISPLAY DISPLAY=:9371 QT_QPA_PLATFORM=xcb|DISPLAY=:9371"
)
for c in "${cases[@]}"; do
  IFS='|' read -r what environment names <<<"$c"
  # shellcheck disable=SC2086
  timeout 30 env $environment "$program" >/dev/null 2>"$err"
  rc=$?
  [ "$rc" = 2 ] || fail "$what: exit code $rc, expected 2; standard error: $(cat "$err")"
  [ "$(wc -l <"$err")" = 1 ] || fail "$what: $(wc -l <"$err") lines on standard error, expected 1: $(cat "$err")"
  grep -q "^zorvant: .*X server" "$err" || fail "$what: the line does not say what is missing: $(cat "$err")"
  grep -qF -- "$names" "$err" || fail "$what: the line does not name \"$names\": $(cat "$err")"
done
echo ok
