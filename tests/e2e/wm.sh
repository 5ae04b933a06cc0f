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
# button of its title bar (the last one on its right; Alt+F4 under any other
# window manager).
zv_wm_close() {
  local w=$1 fx fy fw _fh
  read -r fx fy fw _fh < <(zv_frame_rect "$w") || zv_die "window $w is gone"
  case $ZV_WM in
    openbox)
      # The theme's 20-pixel title bar.
      zv_move $((fx + fw - 12)) $((fy + 10))
      zv_press_button 1 ;;
    xfwm4)
      # The default theme's 29-pixel title bar.
      zv_move $((fx + fw - 17)) $((fy + 15))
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

# The window manager's record of window W (WM_STATE): Normal, Iconic, or
# Withdrawn when it has none (the program took the window off the screen).
zv_wm_state() {
  local state
  state=$(xprop -id "$1" WM_STATE 2>/dev/null | sed -n 's/.*window state: *//p')
  echo "${state:-Withdrawn}"
}

# Waits up to SECONDS until the program has taken window W off the screen:
# not shown and withdrawn (a window the window manager minimised or shaded
# is not shown either, but it keeps its state).
zv_wait_withdrawn() {
  local w=$1 seconds=$2 end
  end=$(( $(zv_ms) + seconds * 1000 ))
  while xwininfo -id "$w" 2>/dev/null | grep -q 'IsViewable' || [ "$(zv_wm_state "$w")" != Withdrawn ]; do
    [ "$(zv_ms)" -lt "$end" ] ||
      zv_die "window $w ($(xdotool getwindowname "$w" 2>/dev/null)) not taken off the screen after ${seconds} s (state $(zv_wm_state "$w"))"
    sleep 0.05
  done
}

# Fails with WHEN unless window W is on the screen in the normal state.
expect_shown() {
  local when=$1 w=$2
  xwininfo -id "$w" 2>/dev/null | grep -q 'IsViewable' && [ "$(zv_wm_state "$w")" = Normal ] ||
    zv_die "$when: \"$(xdotool getwindowname "$w" 2>/dev/null)\" is not shown (state $(zv_wm_state "$w"))"
}

# The program's windows that a desktop's task list shows, one id a line: the
# managed windows (_NET_CLIENT_LIST) that do not ask to be left out
# (_NET_WM_STATE_SKIP_TASKBAR), less, as task lists do, docks, desktops,
# splash screens, and utility windows and dialogs transient for another
# window (not for the root window: that is for their whole program).
zv_task_list() {
  local root w props type transient
  root=$(xwininfo -root | sed -n 's/.*Window id: \(0x[0-9a-f]*\).*/\1/p')
  for w in $(xprop -root _NET_CLIENT_LIST 2>/dev/null | sed -n 's/.*# //p' | tr ',' ' '); do
    [ "$(xprop -id "$w" _NET_WM_PID 2>/dev/null | sed -n 's/.*= //p')" = "$ZV_PID" ] || continue
    props=$(xprop -id "$w" _NET_WM_STATE _NET_WM_WINDOW_TYPE WM_TRANSIENT_FOR 2>/dev/null)
    grep -q '_NET_WM_STATE_SKIP_TASKBAR' <<<"$props" && continue
    # The first type of the list that is a standard one.
    type=$(sed -n 's/^_NET_WM_WINDOW_TYPE(ATOM) = //p' <<<"$props" | tr -d ' ' | tr ',' '\n' |
           grep -m 1 '^_NET_WM_WINDOW_TYPE_')
    transient=$(sed -n 's/^WM_TRANSIENT_FOR.*# *//p' <<<"$props")
    case $type in
      _NET_WM_WINDOW_TYPE_DOCK|_NET_WM_WINDOW_TYPE_DESKTOP|_NET_WM_WINDOW_TYPE_SPLASH) continue ;;
      _NET_WM_WINDOW_TYPE_UTILITY|_NET_WM_WINDOW_TYPE_DIALOG|_NET_WM_WINDOW_TYPE_TOOLBAR|_NET_WM_WINDOW_TYPE_MENU)
        [ -n "$transient" ] && [ $((transient)) != $((root)) ] && continue ;;
    esac
    echo $((w))
  done
}
