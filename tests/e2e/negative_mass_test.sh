#!/usr/bin/env bash
# A negative mass, with real X input and from the command line: projects
# made from Sun-Earth with other masses are loaded in turn; where the total
# mass is not above 0 the ORBIT panel's line under its figures says why
# there is no Kepler orbit, and zorvant-batch's summary says the same; where
# it is above 0 (a negative Earth beside the Sun too) there is an orbit and
# no such line.
#   negative_mass_test.sh PROGRAM_FOLDER
# shellcheck source=tests/e2e/common.sh
. "$(dirname "$0")/common.sh"

example=$bindir/Projects/Sun-Earth.txt
# Number of the line's (orange-red) pixels in FILE.
line_pixels() {
  convert "$1" +repage -fx '(r > 0.7 && g > 0.2 && g < 0.55 && b < 0.45) ? 1 : 0' -format '%[fx:round(mean*w*h)]' info:
}

# name: mass 1, mass 2, whether there is an orbit
cases=(
  "sun-earth 1.989E+30 5.972E+24 orbit"
  "negative-sun -1.989E+30 5.972E+24 none"
  "cancelling 5.972E+24 -5.972E+24 none"
  "negative-earth 1.989E+30 -5.972E+24 orbit"
  "both-negative -1.989E+30 -5.972E+24 none"
)
zv_start_program
orbit=$(zv_show_panel "ORBIT dialog" 226 15 22 22) || exit 1
line=$(zv_rect "$orbit" 6 182 448 16) || exit 1
for c in "${cases[@]}"; do
  read -r name m1 m2 kind <<<"$c"
  project="$work/$name.txt"
  zv_project_with_masses "$example" "$m1" "$m2" "$project"
  zv_load "$project" "$project"
  zv_pointer_away
  # The line is as it should be within a few seconds of the load.
  end=$(( $(zv_ms) + 5000 ))
  while :; do
    zv_grab "$work/line-$name.png" "$line"
    n=$(line_pixels "$work/line-$name.png")
    if [ "$kind" = none ]; then [ "$n" -gt 40 ] && break; else [ "$n" -lt 5 ] && break; fi
    [ "$(zv_ms)" -lt "$end" ] ||
      zv_die "after loading $name the ORBIT panel's line has $n pixels of text (expected $( [ "$kind" = none ] && echo 'the line' || echo 'none'))"
    sleep 0.1
  done
  summary=$("$bindir/zorvant-batch" "$project" --steps 10 2>&1)
  if [ "$kind" = none ]; then
    grep -q "period            none: no Kepler orbit: total mass not positive" <<<"$summary" ||
      zv_die "zorvant-batch's summary for $name does not say there is no Kepler orbit: $summary"
  else
    grep -q "no Kepler orbit" <<<"$summary" && zv_die "zorvant-batch says $name has no Kepler orbit"
  fi
done

end_program
echo "ok"
