#!/usr/bin/env bash
# After a Load or a Reset the last run's log is gone, with real X input: a
# run of Sun-Earth fills the ORBIT panel's chart and makes the view menu's
# Export samples... choosable; after loading Earth-Moon, or after Reset
# Project, Export is greyed again as before any run and the chart is as
# empty as at start-up. A cancelled Load changes neither.
#   run_log_test.sh PROGRAM_FOLDER
# shellcheck source=tests/e2e/common.sh
. "$(dirname "$0")/common.sh"
# shellcheck source=tests/e2e/menu.sh
. "$(dirname "$0")/menu.sh"

# The Export row of the view's menu, opened at view point (200, 150), into FILE.
grab_export_row() {
  local menu rows x y width _h row
  menu=$(open_menu 200 150) || exit 1
  rows=$(wait_rows "$menu" "$MENU_ROWS") || exit 1
  read -r x y width _h < <(zv_client "$menu") || zv_die "the menu is gone"
  row=$(printf '%s\n' "$rows" | sed -n "${MENU_ROW_EXPORT}p")
  zv_grab "$1" "$((width - 8))x14+$((x + 4))+$((row - 7))"
  xdotool key Escape
  wait_no_popups
}

zv_start_program
orbit=$(zv_show_panel "ORBIT dialog" 226 15 22 22) || exit 1
chart=$(zv_rect "$orbit" 6 288 448 172) || exit 1
zv_pointer_away
zv_grab "$work/chart-empty.png" "$chart"
grab_export_row "$work/export-before-any-run.png"

# A table of the commands after the run: what each leaves of it.
cases=(
  "Load:forgets"
  "Reset:forgets"
  "cancelled Load:keeps"
)
for c in "${cases[@]}"; do
  what=${c%%:*} effect=${c##*:}
  zv_load "Sun-Earth.txt" "$bindir/Projects/Sun-Earth.txt"
  zv_start_run
  expect_change "the ORBIT chart during the run before the $what" "$chart" "$work/chart-empty.png" "$work/chart-run.png" 10
  zv_stop_run_whole
  grab_export_row "$work/export-after-run.png"
  [ "$(zv_diff "$work/export-after-run.png" "$work/export-before-any-run.png")" -gt 0 ] ||
    zv_die "Export samples... is greyed after a run"
  case $what in
    Load) zv_load "Earth-Moon.txt" "$bindir/Projects/Earth-Moon.txt" ;;
    Reset)
      bodies=$(zv_rect "$ZV_DATA" 400 45 560 40) || exit 1
      zv_grab "$work/bodies-run.png" "$bodies"
      zv_click "$ZV_DATA" 29 50 32 32
      expect_change "the DATA fields after Reset" "$bodies" "$work/bodies-run.png" "$work/bodies-reset.png" 10 ;;
    "cancelled Load")
      zv_press_load
      dlg=$(zv_wait_window "Open Project" 20) || exit 1
      zv_wait_active "$dlg" 10
      xdotool key Escape
      zv_wait_unmapped "$dlg" 10
      zv_answer_box "ZORVANT" Return ;;   # Nothing changed !
  esac
  zv_pointer_away
  grab_export_row "$work/export-after.png"
  zv_grab "$work/chart-after.png" "$chart"
  if [ "$effect" = forgets ]; then
    expect_same "Export samples... after the $what (greyed, as before any run)" \
      "$work/export-after.png" "$work/export-before-any-run.png"
    expect_same "the ORBIT chart after the $what (empty, as at start-up)" "$work/chart-after.png" "$work/chart-empty.png"
  else
    expect_same "Export samples... after a $what" "$work/export-after.png" "$work/export-after-run.png"
    [ "$(zv_diff "$work/chart-after.png" "$work/chart-empty.png")" -gt 0 ] || zv_die "the chart is empty after a $what"
  fi
done

end_program
echo "ok"
