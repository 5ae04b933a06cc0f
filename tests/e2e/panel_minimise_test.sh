#!/usr/bin/env bash
# Minimising one tool panel through the window manager (its title bar's
# button where the window manager draws one, otherwise the request a task bar
# or window menu sends) hides that panel alone, as its close does: the host,
# the bar and the other panels stay on the screen, and one press of its bar
# button brings it back at its place. The program is always findable: the
# host is its one window in the desktop's task list, named ZORVANT and with
# the program's icon (the bar's); the bar's minimise takes the whole program
# away, the host stays in the task list, and activating it from there brings
# back the host, the bar and every panel that was shown, above the host.
#   panel_minimise_test.sh PROGRAM_FOLDER
# shellcheck source=tests/e2e/common.sh
. "$(dirname "$0")/common.sh"
# shellcheck source=tests/e2e/wm.sh
. "$(dirname "$0")/wm.sh"

# Bar buttons by panel: the button's client rectangle.
declare -A button=([DATA]="90 10 32 32" [IMPULSE]="124 10 32 32" [TIME]="158 10 32 32"
                   [VIEW]="192 10 32 32" [ORBIT]="226 15 22 22")
names=(DATA IMPULSE TIME VIEW ORBIT)
# shellcheck disable=SC2086  # the rectangle's four numbers
press() { zv_click "$ZV_BAR" ${button[$1]}; }

# Fails with WHEN unless the task list holds the host alone.
expect_task_list() {
  local listed
  listed=$(zv_task_list | tr '\n' ' ')
  expect_eq "$1: the program's windows in the task list" "$listed" "$ZV_HOST "
}

zv_start_program
declare -A win=([DATA]=$ZV_DATA)
for name in IMPULSE TIME VIEW ORBIT; do
  press "$name"
  win[$name]=$(zv_wait_window "$name dialog" 10) || exit 1
done
for name in "${names[@]}"; do zv_wait_mapped "${win[$name]}" 10; done

expect_task_list "with every panel shown"
expect_eq "the host's name" "$(xprop -id "$ZV_HOST" _NET_WM_NAME)" '_NET_WM_NAME(UTF8_STRING) = "ZORVANT"'
host_icon=$(xprop -id "$ZV_HOST" _NET_WM_ICON)
bar_icon=$(xprop -id "$ZV_BAR" _NET_WM_ICON)
grep -q 'Icon (' <<<"$bar_icon" || zv_die "the bar has no icon: $bar_icon"
[ "$host_icon" = "$bar_icon" ] || zv_die "the host's icon is not the program's: $(head -n 1 <<<"$host_icon")"

for name in "${names[@]}"; do
  w=${win[$name]}
  before=$(zv_frame_rect "$w")
  zv_wm_minimise "$w"
  zv_wait_withdrawn "$w" 10
  expect_shown "after $name was minimised: the host" "$ZV_HOST"
  expect_shown "after $name was minimised: the bar" "$ZV_BAR"
  for other in "${names[@]}"; do
    [ "$other" = "$name" ] || expect_shown "after $name was minimised: $other" "${win[$other]}"
  done
  press "$name"
  zv_wait_mapped "$w" 10
  expect_eq "$name after its minimise and one press of its bar button: its place" "$(zv_frame_rect "$w")" "$before"
done
expect_task_list "with every panel shown again"
expect_above_host "with every panel shown again" 5 "$ZV_BAR" "${win[@]}"

# The bar's minimise: the whole program goes, and comes back whole from the
# task list.
zv_wm_minimise "$ZV_BAR"
end=$(( $(zv_ms) + 10000 ))
until [ "$(zv_wm_state "$ZV_HOST")" = Iconic ]; do
  [ "$(zv_ms)" -lt "$end" ] || zv_die "the bar's minimise: the host is $(zv_wm_state "$ZV_HOST"), not minimised"
  sleep 0.05
done
for w in "$ZV_HOST" "$ZV_BAR" "${win[@]}"; do zv_wait_unmapped "$w" 10; done
expect_task_list "with the program minimised"
# What a task list does with a click on the host's entry.
xdotool windowactivate "$ZV_HOST"
for w in "$ZV_HOST" "$ZV_BAR" "${win[@]}"; do zv_wait_mapped "$w" 10; done
for w in "$ZV_HOST" "$ZV_BAR" "${win[@]}"; do expect_shown "after the program came back from the task list" "$w"; done
expect_above_host "after the program came back from the task list" 5 "$ZV_BAR" "${win[@]}"
expect_task_list "after the program came back"

end_program
echo "ok"
