#!/usr/bin/env bash
# The other ways out of the real program, taken during a run (START pressed,
# the view moving, END PROGRAM disabled): the window manager's close (Alt+F4)
# on the control bar, and on the render host. Each ends the process with
# exit code 1 and nothing on standard error but Qt's own lines, although
# the integration thread is still running.
#   close_test.sh PROGRAM_FOLDER
# shellcheck source=tests/e2e/common.sh
. "$(dirname "$0")/common.sh"

for target in bar host; do
  zv_start_program
  zv_load "Sun-Earth.txt" "$bindir/Projects/Sun-Earth.txt"
  view=$(zv_view_rect) || exit 1
  zv_grab "$work/view0.png" "$view"
  zv_press_start
  expect_change "the view after START" "$view" "$work/view0.png" "$work/view1.png" 10
  case $target in
    bar) w=$ZV_BAR ;;
    host) w=$ZV_HOST ;;
  esac
  xdotool windowactivate "$w"
  zv_key "$w" alt+F4
  end=$(( $(zv_ms) + 20000 ))
  while kill -0 "$ZV_PID" 2>/dev/null; do
    [ "$(zv_ms)" -lt "$end" ] || zv_die "the program did not end when its $target was closed"
    sleep 0.05
  done
  if wait "$ZV_PID"; then rc=0; else rc=$?; fi
  ZV_PID=""
  expect_eq "exit code after closing the $target during a run" "$rc" 1
  stray=$(zv_stray_stderr)
  [ -z "$stray" ] || zv_die "unexpected standard error after closing the $target: $stray"
done
echo "ok"
