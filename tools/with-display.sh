#!/usr/bin/env bash
# Runs a command on a private virtual display (Xvfb 1920x1080, 24 bits) with
# the openbox window manager, then takes the display down again.
#   tools/with-display.sh [--no-wm] command args...
set -euo pipefail
wm=1
if [ "${1:-}" = "--no-wm" ]; then wm=0; shift; fi

for n in $(seq 90 190); do
  [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { disp=$n; break; }
done
: "${disp:?no free display number}"

Xvfb ":$disp" -screen 0 1920x1080x24 -nolisten tcp -dpi 96 >/dev/null 2>&1 &
xvfb=$!
cleanup() {
  [ -n "${obx:-}" ] && kill "$obx" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  wait 2>/dev/null || true
}
trap cleanup EXIT
for _ in $(seq 1 100); do
  [ -e "/tmp/.X11-unix/X$disp" ] && break
  sleep 0.05
done
export DISPLAY=":$disp"
unset WAYLAND_DISPLAY
if [ "$wm" = 1 ]; then
  openbox --sm-disable >/dev/null 2>&1 &
  obx=$!
  for _ in $(seq 1 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.05
  done
fi
set +e
"$@"
rc=$?
exit $rc
