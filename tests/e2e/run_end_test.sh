#!/usr/bin/env bash
# A run that ends by itself is noticed with the frame rate off: with
# "0 FPS (OFF)" chosen, START on a project whose second body flies off to
# an infinite distance at once brings up one box saying why, and the bar is
# idle again (START looks as before the run).
#   run_end_test.sh PROGRAM_FOLDER
# shellcheck source=tests/e2e/common.sh
. "$(dirname "$0")/common.sh"

project=$work/run-away.txt
{
  printf '"PROJECT NAME",""\r\n"dt",1\r\n"VIEWER POS",1000\r\n'
  printf '"OBJECT ",1\r\n"X POS",0\r\n"Y POS",0\r\n"Z POS",0\r\n"X VELOCITY",0\r\n"Y VELOCITY",0\r\n'
  printf '"Z VELOCITY",0\r\n"MASS",1\r\n"DENSITY",1\r\n'
  printf '"OBJECT ",2\r\n"X POS",1e2000\r\n"Y POS",0\r\n"Z POS",0\r\n"X VELOCITY",1e4931\r\n"Y VELOCITY",0\r\n'
  printf '"Z VELOCITY",0\r\n"MASS",1\r\n"DENSITY",1\r\n'
} >"$project"

zv_start_program
zv_load "$project" "$project"

# Five presses of CHANGE FPS from 1 FPS: 2, 5, 10, 20, off.
label=$(zv_rect "$ZV_BAR" 400 8 80 15) || exit 1
for _ in 1 2 3 4 5; do
  zv_grab "$work/label0.png" "$label"
  zv_press_fps
  expect_change "the frame-rate label" "$label" "$work/label0.png" "$work/label1.png" 5
done

start=$(zv_rect "$ZV_BAR" 6 10 32 32) || exit 1
zv_point "$ZV_BAR" 320 60   # off every button, so none shows hovered
zv_grab "$work/start-idle.png" "$start"
zv_press_start
zv_answer_box "ZORVANT" Return
zv_window_now "ZORVANT" "$ZV_HOST" >/dev/null && zv_die "a second box came up"
zv_point "$ZV_BAR" 320 60
end=$(( $(zv_ms) + 5000 ))
while :; do
  zv_grab "$work/start-after.png" "$start"
  [ "$(zv_diff "$work/start-idle.png" "$work/start-after.png")" -eq 0 ] && break
  [ "$(zv_ms)" -lt "$end" ] || zv_die "START does not look as before the run: the bar still shows a run"
  sleep 0.1
done

end_program
echo "ok"
