#!/usr/bin/env bash
# Runs a command on a private virtual display (Xvfb 1920x1080, 24 bits) with
# the openbox window manager, then takes the display down again.
#   tools/with-display.sh [--no-wm] [--keep-wayland] command args...
# A Wayland session's WAYLAND_DISPLAY is dropped so that Qt picks this display,
# unless --keep-wayland says the command is to see it.
set -euo pipefail
wm=1
keep_wayland=0
while :; do
  case "${1:-}" in
    --no-wm) wm=0; shift ;;
    --keep-wayland) keep_wayland=1; shift ;;
    *) break ;;
  esac
done

# The server picks a free display number itself and writes it to fd 3 once
# it accepts connections, so displays started at the same moment (tests run
# in parallel) never share a number.
numfile=$(mktemp)
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -dpi 96 3>"$numfile" >/dev/null 2>&1 &
xvfb=$!
cleanup() {
  [ -n "${obx:-}" ] && kill "$obx" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -f "$numfile"
}
trap cleanup EXIT
disp=""
# Up to 30 s each for the server and the window manager: a machine busy
# with many tests at once can be slow to start them.
for _ in $(seq 1 600); do
  # The number is complete once its newline is there.
  [ "$(wc -l <"$numfile")" -ge 1 ] && { disp=$(head -n 1 "$numfile"); break; }
  kill -0 "$xvfb" 2>/dev/null || break
  sleep 0.05
done
[ -n "$disp" ] || { echo "with-display.sh: the virtual display did not start" >&2; exit 1; }
export DISPLAY=":$disp"
[ "$keep_wayland" = 1 ] || unset WAYLAND_DISPLAY
if [ "$wm" = 1 ]; then
  # openbox now and then dies of a segmentation fault while it starts;
  # then it is started again.
  wm_up=0
  for _ in 1 2 3; do
    openbox --sm-disable >/dev/null 2>&1 &
    obx=$!
    for _ in $(seq 1 600); do
      kill -0 "$obx" 2>/dev/null || break
      # Up once it has announced itself and is still there a moment later
      # (a crashed one can leave its announcement behind).
      if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
        sleep 0.2
        kill -0 "$obx" 2>/dev/null && wm_up=1
        break
      fi
      sleep 0.05
    done
    [ "$wm_up" = 1 ] && break
  done
  [ "$wm_up" = 1 ] || { echo "with-display.sh: the window manager did not start" >&2; exit 1; }
fi
set +e
"$@"
rc=$?
exit $rc
