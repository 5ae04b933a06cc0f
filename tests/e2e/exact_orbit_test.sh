#!/usr/bin/env bash
# The exact orbit with real input: the VIEW panel's EXACT and the view
# menu's "Show exact orbit" show and hide the ghost (pixels of its colour in
# the view) and EXACT is lit while it shows; a run at a large dt draws the
# trail beside the ghost and the ORBIT panel's error figures move; in the
# light theme the ghost is there in its own colour; "Accuracy study..."
# opens the study window, the time steps typed and RUN make the study, its
# EXPORT CSV through the save dialog writes zorvant-batch's --study
# --summary of the same project; the window manager's close hides the
# window and the menu brings it back.
#   exact_orbit_test.sh PROGRAM_FOLDER [SCREENSHOT_FOLDER]
# SCREENSHOT_FOLDER: where to keep the screens of the ghost, the ORBIT
# panel's figures and the study in both themes.
# shellcheck source=tests/e2e/common.sh
. "$(dirname "$0")/common.sh"
# shellcheck source=tests/e2e/wm.sh
. "$(dirname "$0")/wm.sh"
# shellcheck source=tests/e2e/menu.sh
. "$(dirname "$0")/menu.sh"
shots=${2:-}
shot() { [ -n "$shots" ] && zv_grab "$shots/$1.png"; return 0; }

# Pixels of FILE within 4 % of colour COLOUR ("rgb(77,115,140)").
colour_pixels() {
  convert "$1" +repage -fuzz 4% -fill black +opaque "$2" -fill white -opaque "$2" \
    -format '%[fx:round(mean*w*h)]' info:
}
# The ghost's colours (view/ghost.cpp): dark and light themes.
ghost_dark="rgb(77,115,140)"
ghost_light="rgb(140,166,191)"

# Waits up to 10 s until the view shows at least (more) or at most (less)
# LIMIT pixels of COLOUR; the last picture stays in $work/view.png.
expect_ghost() {
  local how=$1 limit=$2 colour=$3 what=$4 end n
  end=$(( $(zv_ms) + 10000 ))
  while :; do
    zv_grab "$work/view.png" "$view"
    n=$(colour_pixels "$work/view.png" "$colour")
    if [ "$how" = more ] && [ "$n" -ge "$limit" ]; then return 0; fi
    if [ "$how" = less ] && [ "$n" -le "$limit" ]; then return 0; fi
    [ "$(zv_ms)" -lt "$end" ] || zv_die "$what: $n pixels of the ghost's colour in the view"
    sleep 0.1
  done
}

zv_start_program
zv_load "Sun-Earth.txt" "$bindir/Projects/Sun-Earth.txt"
# Two days and a third a step: a tenth of the Earth's orbit drifts in a year.
zv_type_field "$ZV_DATA" 115 45 100 20 "200000"
zv_click "$ZV_DATA" 115 68 220 18   # UPDATE PROJECT DATA: the ghost is of these values
for _ in 1 2 3 4; do zv_press_fps; done   # 20 frames a second
zv_click "$ZV_BAR" 192 10 32 32   # Show VIEW dialog
view_panel=$(zv_wait_window "VIEW dialog" 10) || exit 1
zv_click "$ZV_BAR" 226 15 22 22   # ORBIT
orbit=$(zv_wait_window "ORBIT dialog" 10) || exit 1
zv_wait_mapped "$orbit" 10
# The view above the VIEW panel, left of the ORBIT panel.
read -r hx _ _ _ < <(zv_client "$ZV_HOST")
read -r ox _ _ _ < <(zv_frame_rect "$orbit")
view=$(zv_rect "$ZV_HOST" 8 100 $((ox - hx - 16)) 290) || exit 1
zv_pointer_away

# EXACT lit (its face the SHOW buttons' green) or not, as it shows now.
exact=$(zv_rect "$view_panel" 592 43 46 20) || exit 1
expect_exact() {
  local lit=$1 what=$2 end n
  end=$(( $(zv_ms) + 5000 ))
  while :; do
    zv_grab "$work/exact.png" "$exact"
    n=$(colour_pixels "$work/exact.png" "rgb(0,120,0)")
    if [ "$lit" = lit ] && [ "$n" -ge 300 ]; then return 0; fi
    if [ "$lit" = dark ] && [ "$n" -le 20 ]; then return 0; fi
    [ "$(zv_ms)" -lt "$end" ] || zv_die "EXACT $what: $n pixels of the lit face"
    sleep 0.1
  done
}

# EXACT: the ghost comes, the button is lit; again: it goes.
expect_ghost less 20 "$ghost_dark" "the view before EXACT"
expect_exact dark "at the start"
zv_click "$view_panel" 592 43 46 20
zv_pointer_away
expect_ghost more 400 "$ghost_dark" "the view after EXACT"
expect_exact lit "with the ghost shown"
zv_click "$view_panel" 592 43 46 20
zv_pointer_away
expect_ghost less 20 "$ghost_dark" "the view after EXACT again"
expect_exact dark "with the ghost hidden"
# The menu's item does the same, and the button follows it.
choose_menu_row "$MENU_ROW_EXACT"
expect_ghost more 400 "$ghost_dark" "the view after Show exact orbit"
zv_pointer_away
expect_exact lit "after Show exact orbit"

# A run at a year a second (ORBIT's SLOWER from as fast as possible): the
# trail goes round beside the ghost and the error figures move.
zv_click "$orbit" 222 255 80 20
errors=$(zv_rect "$orbit" 6 200 448 34) || exit 1
zv_grab "$work/errors0.png" "$errors"
zv_start_run
sleep 4
expect_change "the ORBIT panel's error figures during the run" "$errors" "$work/errors0.png" "$work/errors1.png" 10
expect_ghost more 400 "$ghost_dark" "the view during the run"
[ "$(zv_yellow "$work/view.png")" -gt 100 ] || zv_die "no trail beside the ghost during the run"
shot ghost-dark
zv_click "$ZV_BAR" 506 10 31 31   # THEME
expect_ghost more 400 "$ghost_light" "the light view during the run"
sleep 2
shot ghost-light
zv_stop_run_whole

# The study: opened from the menu, the time steps typed, RUN.
choose_menu_row "$MENU_ROW_STUDY"
study=$(zv_wait_window "ACCURACY STUDY" 10) || exit 1
zv_wait_mapped "$study" 10
chart=$(zv_rect "$study" 6 106 418 350) || exit 1
# It opened with a study of the run (a few thousand steps): its end first.
zv_wait_still "$chart" "$work/chart0.png"
zv_type_field "$study" 78 26 84 20 "900"
zv_type_field "$study" 206 26 84 20 "3600"
zv_type_field "$study" 338 26 40 20 "3"
zv_type_field "$study" 78 52 128 20 "31557600"
zv_grab "$work/chart0.png" "$chart"
zv_click "$study" 262 52 70 20   # RUN
zv_pointer_away
expect_change "the chart after RUN" "$chart" "$work/chart0.png" "$work/chart1.png" 60
zv_wait_still "$chart" "$work/chart1.png"
shot study-light
zv_click "$ZV_BAR" 506 10 31 31   # THEME: the dark one again
zv_wait_change "$chart" "$work/chart1.png" "$work/chart2.png" 10 || zv_die "the chart kept its colours after THEME"
shot study-dark

# EXPORT CSV through the real save dialog.
csv=$work/study.csv
zv_click "$study" 6 462 100 20
save_in_dialog "Export Study" "$csv"
zv_answer_box "ZORVANT" Return
[ -s "$csv" ] || zv_die "EXPORT CSV wrote nothing"
"$bindir/zorvant-batch" "$bindir/Projects/Sun-Earth.txt" --study dt=log:900:3600:3 --time 31557600 \
  --summary "$work/batch.csv" --quiet >/dev/null 2>&1 || zv_die "zorvant-batch --study failed"
cmp -s "$csv" "$work/batch.csv" || zv_die "the study's CSV is not zorvant-batch's: $(diff "$csv" "$work/batch.csv" | head -5)"

# SAVE PNG through its own save dialog: the picture is the chart on screen.
png=$work/study.png
zv_click "$study" 112 462 100 20
save_in_dialog "Save Study Picture" "$png"
zv_answer_box "ZORVANT" Return
[ -s "$png" ] || zv_die "SAVE PNG wrote nothing"
[ "$(identify -format '%m %wx%h' "$png")" = "PNG 418x350" ] ||
  zv_die "SAVE PNG wrote $(identify -format '%m %wx%h' "$png" 2>&1), not the 418x350 chart"
zv_pointer_away
zv_grab "$work/chart-now.png" "$chart"
differ=$(compare -metric AE -fuzz 2% "$png" "$work/chart-now.png" null: 2>&1 || true)
[ "${differ%% *}" -le 200 ] 2>/dev/null || zv_die "the saved picture is not the chart on screen: $differ pixels differ"

# The window manager's close hides it; the menu brings it back.
zv_wm_close "$study"
zv_wait_unmapped "$study" 10
choose_menu_row "$MENU_ROW_STUDY"
zv_wait_mapped "$study" 10

end_program
echo "ok"
