#!/usr/bin/env bash
# Runs a command on a private virtual display (Xvfb 1920x1080, 24 bits, or
# the size in ZV_SCREEN) with a window manager, then takes the display down
# again.
#   tools/with-display.sh [--wm NAME | --no-wm] [--keep-wayland] [--keep-config] command args...
# The window manager is openbox unless --wm or ZV_WM names another: xfwm4
# (Xfce's, without its compositor), or none. The command sees the one chosen
# in ZV_WM. A Wayland session's WAYLAND_DISPLAY is dropped so that Qt picks
# this display, unless --keep-wayland says the command is to see it.
# The command gets a configuration folder of its own (XDG_CONFIG_HOME), new
# and empty, so that what a program remembers (the folders of its dialogs)
# comes from nobody's earlier run, a developer's or another test's;
# --keep-config leaves the user's own (a run as that user would have it).
set -euo pipefail
wm=${ZV_WM:-openbox}
keep_wayland=0
keep_config=0
while :; do
  case "${1:-}" in
    --no-wm) wm=none; shift ;;
    --wm) wm=${2:?--wm needs a name}; shift 2 ;;
    --keep-wayland) keep_wayland=1; shift ;;
    --keep-config) keep_config=1; shift ;;
    *) break ;;
  esac
done
case $wm in
  openbox|xfwm4|none) ;;
  *) echo "with-display.sh: unknown window manager \"$wm\" (openbox, xfwm4 or none)" >&2; exit 2 ;;
esac
for tool in Xvfb xprop $([ "$wm" = none ] || echo "$wm") $([ "$wm" = xfwm4 ] && echo dbus-run-session); do
  command -v "$tool" >/dev/null ||
    { echo "with-display.sh: $tool is not installed (tools/install-deps.sh installs it)" >&2; exit 1; }
done

# The server picks a free display number itself and writes it to fd 3 once
# it accepts connections, so displays started at the same moment (tests run
# in parallel) never share a number.
numfile=$(mktemp)
wmhome=""
config=$(mktemp -d)
# ZV_SCREEN gives another size (3840x2160 for a program scaled by two).
Xvfb -displayfd 3 -screen 0 "${ZV_SCREEN:-1920x1080}x24" -nolisten tcp -dpi 96 3>"$numfile" >/dev/null 2>&1 &
xvfb=$!
cleanup() {
  # The server first: a window manager ends when its display goes, and
  # xfwm4's session bus with it.
  kill "$xvfb" 2>/dev/null || true
  if [ -n "${wmpid:-}" ]; then
    for _ in $(seq 1 100); do kill -0 "$wmpid" 2>/dev/null || break; sleep 0.05; done
    kill "$wmpid" 2>/dev/null || true
  fi
  wait 2>/dev/null || true
  rm -f "$numfile"
  rm -rf "$config"
  [ -n "$wmhome" ] && rm -rf "$wmhome"
}
trap cleanup EXIT
disp=""
# A machine busy with many tests at once can be slow to start the server
# and the window manager. The bounds are times, not counts of tries (a try
# takes longer on such a machine too), and together stay below a test's
# usual 60 s, so that a test fails saying what did not start.
server_s=20 wm_s=25
until=$((SECONDS + server_s))
while [ "$SECONDS" -lt "$until" ]; do
  # The number is complete once its newline is there.
  [ "$(wc -l <"$numfile")" -ge 1 ] && { disp=$(head -n 1 "$numfile"); break; }
  kill -0 "$xvfb" 2>/dev/null || break
  sleep 0.05
done
[ -n "$disp" ] || { echo "with-display.sh: the virtual display did not start within $server_s s" >&2; exit 1; }
export DISPLAY=":$disp"
[ "$keep_wayland" = 1 ] || unset WAYLAND_DISPLAY

start_wm() {
  case $wm in
    openbox)
      openbox --sm-disable >/dev/null 2>&1 &
      wmpid=$! ;;
    xfwm4)
      # xfwm4 reads its settings over D-Bus: a session bus of its own, with
      # the default settings (an empty configuration folder) and no
      # accessibility bus. It goes when the display goes.
      [ -n "$wmhome" ] || wmhome=$(mktemp -d)
      XDG_CONFIG_HOME=$wmhome XDG_CACHE_HOME=$wmhome NO_AT_BRIDGE=1 \
        dbus-run-session -- xfwm4 --compositor=off --sm-client-disable >/dev/null 2>&1 &
      wmpid=$! ;;
  esac
}

if [ "$wm" != none ]; then
  # openbox now and then dies of a segmentation fault while it starts;
  # then it is started again.
  wm_up=0
  until=$((SECONDS + wm_s))
  for _ in 1 2 3; do
    start_wm
    while [ "$SECONDS" -lt "$until" ]; do
      kill -0 "$wmpid" 2>/dev/null || break
      # Up once it has announced itself and is still there a moment later
      # (a crashed one can leave its announcement behind).
      if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
        sleep 0.2
        kill -0 "$wmpid" 2>/dev/null && wm_up=1
        break
      fi
      sleep 0.05
    done
    [ "$wm_up" = 1 ] && break
  done
  [ "$wm_up" = 1 ] || { echo "with-display.sh: the window manager $wm did not start within $wm_s s" >&2; exit 1; }
fi
export ZV_WM=$wm
[ "$keep_config" = 1 ] || export XDG_CONFIG_HOME=$config
set +e
"$@"
rc=$?
exit $rc
