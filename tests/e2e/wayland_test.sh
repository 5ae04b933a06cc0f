#!/usr/bin/env bash
# The program on a Wayland session, under a real compositor: weston with
# its headless backend and XWayland (a display of its own, no Xvfb).
#   wayland_test.sh PROGRAM_FOLDER
# 1. With the session's variables set and QT_QPA_PLATFORM unset, the
#    program runs through XWayland (Qt's xcb backend, not its Wayland one,
#    which is installed), and the compositor shows the host, the control bar
#    and the DATA panel where the program asked for them, nothing covering
#    them: weston's own screenshot holds each window's picture at its place.
# 2. With QT_QPA_PLATFORM=wayland, the user's choice, it runs as a Wayland
#    client.
# weston's headless seat has no pointer or keyboard (XWayland ends on
# synthetic input there), so the test looks and does not click.
# ZV_SHOT_DIR, when set, receives the compositor's screenshot.
set -uo pipefail
for tool in weston Xwayland weston-screenshooter xdotool xwininfo xprop compare; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed (tools/install-deps.sh installs it)" >&2; exit 1; }
done
[ $# -ge 1 ] || { echo "usage: $0 PROGRAM_FOLDER" >&2; exit 2; }

runtime=$(mktemp -d)
chmod 700 "$runtime"
socket=zv-wayland-$$
cat >"$runtime/weston.ini" <<'INI'
[core]
idle-time=0
[shell]
panel-position=none
INI
XDG_RUNTIME_DIR=$runtime weston --backend=headless-backend.so --use-pixman --width=1920 --height=1080 \
  --xwayland --debug --socket="$socket" --config="$runtime/weston.ini" --log="$runtime/weston.log" \
  >/dev/null 2>&1 &
weston_pid=$!
stop_weston() {
  kill "$weston_pid" 2>/dev/null
  wait "$weston_pid" 2>/dev/null
  rm -rf "$runtime"
}
trap stop_weston EXIT
# weston picks a free X display for XWayland itself and names it in its log.
xdisplay=""
for _ in $(seq 1 200); do
  xdisplay=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$runtime/weston.log" 2>/dev/null | head -1)
  [ -n "$xdisplay" ] && [ -S "$runtime/$socket" ] && break
  kill -0 "$weston_pid" 2>/dev/null || break
  sleep 0.1
done
[ -n "$xdisplay" ] || { echo "FAIL: weston did not start with XWayland:"; cat "$runtime/weston.log"; exit 1; }

export XDG_RUNTIME_DIR=$runtime WAYLAND_DISPLAY=$socket XDG_SESSION_TYPE=wayland DISPLAY=$xdisplay
unset QT_QPA_PLATFORM
# shellcheck source=tests/e2e/common.sh
. "$(dirname "$0")/common.sh"
# common.sh's own clean-up, then weston's.
trap 'zv_cleanup; stop_weston' EXIT

# The Qt backends the process has loaded.
backends() { grep -o 'libq\(xcb\|wayland[a-z-]*\)\.so' "/proc/$1/maps" 2>/dev/null | sort -u | tr '\n' ' '; }

# A picture of the whole output, as the compositor composed it.
compositor_shot() {
  local dir=$work/shooter out
  rm -rf "$dir"; mkdir -p "$dir"
  (cd "$dir" && timeout 20 weston-screenshooter >/dev/null 2>&1) || zv_die "weston-screenshooter failed"
  out=$(ls "$dir"/*.png 2>/dev/null | head -1)
  [ -n "$out" ] || zv_die "weston-screenshooter wrote no picture"
  mv "$out" "$1"
}

# --- 1. through XWayland ---------------------------------------------------------
zv_start_program
[[ $(backends "$ZV_PID") == "libqxcb.so " ]] || zv_die "backends loaded: [$(backends "$ZV_PID")], expected Qt's xcb alone"

# Where the program asked each window's frame to go, and where its content
# lies inside the frame X window weston made (which adds a shadow margin
# around the frame weston draws; the host has no title bar, so its content
# sits at the margin itself).
asked() { xprop -id "$1" WM_NORMAL_HINTS | sed -n 's/.*user specified location: \(-\{0,1\}[0-9]*\), \(-\{0,1\}[0-9]*\).*/\1 \2/p'; }
inside() { xwininfo -id "$1" | awk '/Relative upper-left X:/ { x = $4 } /Relative upper-left Y:/ { y = $4 } END { print x, y }'; }
size() { xwininfo -id "$1" | awk '/^  Width:/ { w = $2 } /^  Height:/ { h = $2 } END { print w, h }'; }
read -r margin margin_y < <(inside "$ZV_HOST")
[ "$margin" = "$margin_y" ] && [ "$margin" -ge 0 ] || zv_die "the host sits at $margin,$margin_y in its frame"

# The bar and DATA where the rules put them against the host's client area.
read -r hx hy < <(asked "$ZV_HOST"); read -r bx by < <(asked "$ZV_BAR"); read -r dx dy < <(asked "$ZV_DATA")
[ -n "$hx" ] && [ -n "$bx" ] && [ -n "$dx" ] || zv_die "a window has no position of its own"
expect_eq "the host's place on a 1920-wide screen" "$hx,$hy" "448,100"
border=4   # the host's own sizing border around its client area
read -r hw _hh < <(size "$ZV_HOST")
expect_eq "the bar's place" "$bx,$by" "$((hx + border + hw / 2 - 320)),$((hy + border - 100))"
expect_eq "DATA's place" "$dx,$dy" "$((hx + border - 4)),$((hy + border + 510))"

shot=$work/compositor.png
# The first frames can take a moment to reach the compositor.
for try in 1 2 3 4 5 6 7 8 9 10; do
  compositor_shot "$shot"
  ok=1
  for w in "$ZV_HOST" "$ZV_BAR" "$ZV_DATA"; do
    read -r ax ay < <(asked "$w"); read -r ix iy < <(inside "$w"); read -r ww wh < <(size "$w")
    cx=$((ax + ix - margin)); cy=$((ay + iy - margin))
    import -window "$w" "$work/own-$w.png" 2>/dev/null || zv_die "no picture of window $w"
    convert "$shot" -crop "${ww}x${wh}+${cx}+${cy}" +repage "$work/shown-$w.png"
    n=$(compare -metric AE -fuzz 3% "$work/own-$w.png" "$work/shown-$w.png" null: 2>&1)
    # At most a hundredth of the window may differ (the caret of a field).
    if ! [[ $n =~ ^[0-9]+$ ]] || [ "$n" -gt $((ww * wh / 100)) ]; then
      ok=0; last="$(xdotool getwindowname "$w"): $n of $((ww * wh)) pixels differ at $cx,$cy"
    fi
  done
  [ "$ok" = 1 ] && break
  sleep 0.5
done
[ -n "${ZV_SHOT_DIR:-}" ] && cp "$shot" "$ZV_SHOT_DIR/weston-xwayland.png"
[ "$ok" = 1 ] || zv_die "the compositor does not show the window at its place, uncovered: $last (screenshot $shot)"
zv_say "Through XWayland: host, bar and DATA shown by weston where the program placed them."
kill "$ZV_PID"; wait "$ZV_PID" 2>/dev/null; ZV_PID=""

# --- 2. the user's choice of Wayland -----------------------------------------------
QT_QPA_PLATFORM=wayland "$bindir/zorvant" >"$work/wayland-out.txt" 2>"$work/wayland-err.txt" &
pid=$!
end=$(( $(zv_ms) + 30000 ))
until [[ $(backends "$pid") == *libqwayland* ]]; do
  kill -0 "$pid" 2>/dev/null || { cat "$work/wayland-err.txt"; zv_die "with QT_QPA_PLATFORM=wayland the program ended"; }
  [ "$(zv_ms)" -lt "$end" ] || { kill "$pid"; zv_die "with QT_QPA_PLATFORM=wayland no Wayland backend loaded: [$(backends "$pid")]"; }
  sleep 0.1
done
[[ $(backends "$pid") != *libqxcb* ]] || { kill "$pid"; zv_die "with QT_QPA_PLATFORM=wayland it loaded xcb too"; }
kill "$pid"; wait "$pid" 2>/dev/null
zv_say "With QT_QPA_PLATFORM=wayland: a Wayland client, as the user chose."
echo "ok"
