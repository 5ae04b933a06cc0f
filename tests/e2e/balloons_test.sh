#!/usr/bin/env bash
# Tooltips are balloons in the skin's colours: the pointer resting on the
# bar's START brings up a tip window that is shaped (not a rectangle), with
# a yellow outline round its body, rounded corners, and a narrow stem on the
# side toward the button, which sits over the button's centre.
#   balloons_test.sh PROGRAM_FOLDER [SCREENSHOT]
# shellcheck source=tests/e2e/common.sh
. "$(dirname "$0")/common.sh"
shot=${2:-}

# The program's shown tooltip window, if any.
tip_window() {
  local w
  for w in $(xdotool search --all --onlyvisible --class zorvant 2>/dev/null); do
    xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_TOOLTIP && { echo "$w"; return 0; }
  done
  return 1
}

# Yellow pixels of the tip in geometry WxH+X+Y of its own picture.
yellow_in() { zv_yellow "$work/tip.png" "$1"; }

zv_start_program
zv_point "$ZV_BAR" 22 26   # START, at rest
end=$(( $(zv_ms) + 10000 ))
until tip=$(tip_window); do
  [ "$(zv_ms)" -lt "$end" ] || zv_die "no tooltip over START"
  sleep 0.05
done
xwininfo -shape -id "$tip" | grep -q 'Window shape extents' || zv_die "the tooltip is a plain rectangle (no shape)"
read -r tx ty tw th < <(zv_client "$tip") || zv_die "the tooltip went"
read -r bx by bw bh < <(zv_client "$ZV_BAR")
zv_grab "$work/tip.png" "${tw}x${th}+${tx}+${ty}"
[ -n "$shot" ] && zv_grab "$shot" "$((tw + 80))x$((th + 80))+$((tx - 40))+$((ty - 60))"

# The stem is toward the button: above the body when the tip is below it.
if [ "$ty" -gt $((by + 26)) ]; then stem="0"; body=12; else stem=$((th - 8)); body=0; fi
bodyh=$((th - 12))
[ "$(yellow_in "${tw}x1+0+$((body + bodyh / 2))")" -ge 2 ] ||
  zv_die "no outline down the sides of the tooltip's body"
edge=$([ "$body" = 0 ] && echo 0 || echo "$body")
[ "$(yellow_in "${tw}x3+0+$edge")" -ge $((tw / 3)) ] || zv_die "no outline along the tooltip's edge ($(yellow_in "${tw}x3+0+$edge") of $tw at row $edge)"
for corner in "2x2+0+$body" "2x2+$((tw - 2))+$body" "2x2+0+$((body + bodyh - 2))" "2x2+$((tw - 2))+$((body + bodyh - 2))"; do
  [ "$(yellow_in "$corner")" -eq 0 ] || zv_die "the tooltip's corner ($corner) is square"
done
n=$(yellow_in "${tw}x8+0+$stem")
[ "$n" -gt 0 ] && [ "$n" -lt $((tw / 2)) ] || zv_die "no narrow stem toward the button ($n yellow pixels where it would be)"
# Over the button: the stem's pixels lie within the button's width.
centre=$((bx + 6 + 16 - tx))
[ "$(yellow_in "32x8+$((centre - 16))+$stem")" -eq "$n" ] || zv_die "the stem does not point at START"

end_program
echo "ok"
