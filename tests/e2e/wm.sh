# What the window-manager tests share, sourced after common.sh: the stacking
# order as the X server has it, and the window manager's own buttons and
# keys. ZV_WM (set by tools/with-display.sh) names the window manager.

[ -n "${ZV_WM:-}" ] && [ "$ZV_WM" != none ] || zv_die "needs a window manager (ZV_WM is \"${ZV_WM:-}\")"

# The managed windows from bottom to top, as the window manager announces
# them on the root window (_NET_CLIENT_LIST_STACKING), one id a line.
zv_stacking() {
  xprop -root _NET_CLIENT_LIST_STACKING 2>/dev/null | sed -n 's/.*# //p' | tr ',' '\n' |
    while read -r id; do [ -n "$id" ] && echo $((id)); done
}

# Names of the windows in stacking order, for messages.
zv_stacking_names() {
  local w out=""
  for w in $(zv_stacking); do out+="[$(xdotool getwindowname "$w" 2>/dev/null)] "; done
  echo "$out"
}

# True when every window after the first lies above the first.
zv_all_above() {
  local low=$1 w pos=0 lowpos=-1 order
  shift
  order=$(zv_stacking)
  for w in $order; do
    [ "$w" = "$low" ] && lowpos=$pos
    pos=$((pos + 1))
  done
  [ "$lowpos" -ge 0 ] || return 1
  for w in "$@"; do
    pos=0
    for x in $order; do
      [ "$x" = "$w" ] && break
      pos=$((pos + 1))
    done
    [ "$pos" -gt "$lowpos" ] && [ "$pos" -lt "$(wc -w <<<"$order")" ] || return 1
  done
}

# Waits up to SECONDS until every window after HOST is above it, failing
# with WHEN.
expect_above_host() {
  local when=$1 seconds=$2 end
  shift 2
  end=$(( $(zv_ms) + seconds * 1000 ))
  until zv_all_above "$ZV_HOST" "$@"; do
    [ "$(zv_ms)" -lt "$end" ] || zv_die "$when: not every window above the host; from the bottom: $(zv_stacking_names)"
    sleep 0.05
  done
}

# Waits up to SECONDS until window W is shown (viewable).
zv_wait_mapped() {
  local w=$1 seconds=$2 end
  end=$(( $(zv_ms) + seconds * 1000 ))
  until xwininfo -id "$w" 2>/dev/null | grep -q 'IsViewable'; do
    [ "$(zv_ms)" -lt "$end" ] || zv_die "window $w ($(xdotool getwindowname "$w" 2>/dev/null)) not shown after ${seconds} s"
    sleep 0.05
  done
}

# Asks the window manager to close window W as a user does: the close
# button of its title bar where it draws one on the program's panels
# (openbox draws one on every window), otherwise Alt+F4 (xfwm4 offers no
# button on a panel, and closes it with the key).
zv_wm_close() {
  local w=$1 fx fy fw _fh
  case $ZV_WM in
    openbox)
      read -r fx fy fw _fh < <(zv_frame_rect "$w") || zv_die "window $w is gone"
      # The theme's close button: the last one of the 20-pixel title bar.
      zv_move $((fx + fw - 12)) $((fy + 10))
      zv_press_button 1 ;;
    *)
      xdotool windowactivate "$w" 2>/dev/null
      zv_key "$w" alt+F4 ;;
  esac
}

# The window manager's minimise of window W: its title-bar button where it
# draws one (openbox), otherwise the request a task bar or window menu sends.
zv_wm_minimise() {
  local w=$1 fx fy fw _fh
  case $ZV_WM in
    openbox)
      read -r fx fy fw _fh < <(zv_frame_rect "$w") || zv_die "window $w is gone"
      zv_move $((fx + fw - 46)) $((fy + 10))
      zv_press_button 1 ;;
    *)
      xdotool windowminimize "$w" ;;
  esac
}
