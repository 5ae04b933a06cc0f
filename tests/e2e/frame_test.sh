#!/usr/bin/env bash
# The render host's sizing frame shows on all four sides: the view inside
# never paints over it, at start-up, with an example loaded and running,
# and after FULL SCREEN and back. Each side's frame strip is the frame's
# light colours along its whole length, never the black of the view.
#   frame_test.sh PROGRAM_FOLDER [SCREENSHOT]
# SCREENSHOT: where to keep the host with its frame during the run.
# shellcheck source=tests/e2e/common.sh
. "$(dirname "$0")/common.sh"
shot=${2:-}

# The longest part of the interval [LO, HI) along one axis that no window
# in COVERS ("lo hi" pairs along that axis, for the windows that reach
# across the strip) hides: "lo hi".
longest_free() {
  local lo=$1 hi=$2 covers=$3 best_lo=0 best_hi=0 a b pos cut
  pos=$lo
  while [ "$pos" -lt "$hi" ]; do
    cut=$hi
    # The nearest window edge that starts a covered part at or after pos.
    while read -r a b; do
      [ -n "$a" ] || continue
      if [ "$a" -le "$pos" ] && [ "$b" -gt "$pos" ]; then pos=$b; cut=-1; break; fi
      [ "$a" -gt "$pos" ] && [ "$a" -lt "$cut" ] && cut=$a
    done <<<"$covers"
    [ "$cut" -lt 0 ] && continue
    if [ $((cut - pos)) -gt $((best_hi - best_lo)) ]; then best_lo=$pos; best_hi=$cut; fi
    pos=$cut
    # Skip the window that starts here.
    while read -r a b; do
      [ -n "$a" ] && [ "$a" -eq "$pos" ] && [ "$b" -gt "$pos" ] && pos=$b
    done <<<"$covers"
  done
  echo "$best_lo $best_hi"
}

# What is wrong with the host's frame on the screen, or nothing: on each
# side, the part of its BORDER-pixel strip that no other window of the
# program covers (corners left out) must have at most BORDER colours across
# it, the same all along, and be light (the view behind it is black).
frame_fault() {
  local x=$1 y=$2 w=$3 h=$4 b=$5 side covers lo hi geom colours light o ox oy ow oh
  local others=()
  for o in $(xdotool search --all --onlyvisible --pid "$ZV_PID" --name '.' 2>/dev/null); do
    [ "$o" = "$ZV_HOST" ] || others+=("$(zv_frame_rect "$o")")
  done
  zv_grab "$work/screen.png"
  for side in left right top bottom; do
    covers=""
    for o in "${others[@]}"; do
      read -r ox oy ow oh <<<"$o"
      case $side in
        left) [ "$ox" -lt $((x + b)) ] && [ $((ox + ow)) -gt "$x" ] && covers+="$oy $((oy + oh))"$'\n' ;;
        right) [ "$ox" -lt $((x + w)) ] && [ $((ox + ow)) -gt $((x + w - b)) ] && covers+="$oy $((oy + oh))"$'\n' ;;
        top) [ "$oy" -lt $((y + b)) ] && [ $((oy + oh)) -gt "$y" ] && covers+="$ox $((ox + ow))"$'\n' ;;
        bottom) [ "$oy" -lt $((y + h)) ] && [ $((oy + oh)) -gt $((y + h - b)) ] && covers+="$ox $((ox + ow))"$'\n' ;;
      esac
    done
    case $side in
      left|right) read -r lo hi < <(longest_free $((y + 16)) $((y + h - 16)) "$covers") ;;
      *) read -r lo hi < <(longest_free $((x + 16)) $((x + w - 16)) "$covers") ;;
    esac
    [ $((hi - lo)) -ge 32 ] || { echo "the $side side of the frame is covered by other windows"; return; }
    case $side in
      left) geom="${b}x$((hi - lo))+${x}+${lo}" ;;
      right) geom="${b}x$((hi - lo))+$((x + w - b))+${lo}" ;;
      top) geom="$((hi - lo))x${b}+${lo}+${y}" ;;
      bottom) geom="$((hi - lo))x${b}+${lo}+$((y + h - b))" ;;
    esac
    colours=$(convert "$work/screen.png" +repage -crop "$geom" +repage -format '%k' info:)
    light=$(convert "$work/screen.png" +repage -crop "$geom" +repage -colorspace gray -format '%[fx:round(100*minima)]' info:)
    [ "$colours" -le "$b" ] || { echo "the $side side of the frame ($geom) has $colours colours (the view shows through)"; return; }
    [ "$light" -ge 30 ] || { echo "the $side side of the frame ($geom) is dark (${light} % at its darkest): the view paints over it"; return; }
  done
}

# Waits up to 5 s for a whole frame (the host is laid out anew after a
# change), failing with WHAT and the last fault seen.
check() {
  local what=$1 x y w h fault end
  end=$(( $(zv_ms) + 5000 ))
  while :; do
    read -r x y w h < <(zv_client "$ZV_HOST") || zv_die "the host is gone"
    fault=$(frame_fault "$x" "$y" "$w" "$h" "$border")
    [ -z "$fault" ] && return 0
    [ "$(zv_ms)" -lt "$end" ] || zv_die "$what: $fault"
    sleep 0.1
  done
}

zv_start_program
read -r _ _ hw _ < <(zv_client "$ZV_HOST")
border=$(( (hw - 1024) / 2 ))
[ "$border" -ge 2 ] || zv_die "the host has a frame of $border pixels"
check "at start-up"

zv_load "Sun-Earth.txt" "$bindir/Projects/Sun-Earth.txt"
view=$(zv_view_rect) || exit 1
zv_grab "$work/view0.png" "$view"
zv_press_start
expect_change "the view after START" "$view" "$work/view0.png" "$work/view1.png" 10
check "during a run"
if [ -n "$shot" ]; then
  read -r x y w h < <(zv_client "$ZV_HOST")
  zv_grab "$shot" "$((w + 40))x$((h + 40))+$((x - 20))+$((y - 20))"
fi
zv_stop_run

for layout in "FULL SCREEN" "FULL SCREEN back"; do
  old=$(zv_client "$ZV_HOST")
  zv_click "$ZV_BAR" 540 10 31 31
  end=$(( $(zv_ms) + 5000 ))
  while [ "$(zv_client "$ZV_HOST")" = "$old" ]; do
    [ "$(zv_ms)" -lt "$end" ] || zv_die "$layout: the host did not change"
    sleep 0.05
  done
  check "after $layout"
done

end_program
echo "ok"
