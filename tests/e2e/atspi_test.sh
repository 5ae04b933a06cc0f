#!/usr/bin/env bash
# The real program as a screen reader meets it, over AT-SPI on a session
# bus and an accessibility bus of the test's own: every button of the bar
# and the panels found by its name and role, with its tooltip as its
# description and a Press action; the fields by row and column; START
# pressed by its action starts the run (START greyed, the body moving in
# "OBJECT 2 Y (m)", the steps counted) and STOP/PAUSE ends it; the TIMELINE
# slider, at the run's last step, set to 0 brings the start back; a field that
# is not a number is refused in a box a reader answers, and its mark is
# announced; END PROGRAM pressed by its action ends the program.
#   atspi_test.sh PROGRAM_FOLDER
# The reader's side is tests/e2e/atspi_check.py (python3-pyatspi).
if [ -z "${ZV_ATSPI_SESSION:-}" ]; then
  command -v dbus-run-session >/dev/null || { echo "dbus-run-session is not installed" >&2; exit 1; }
  exec env ZV_ATSPI_SESSION=1 dbus-run-session -- "$0" "$@"
fi
# shellcheck source=tests/e2e/common.sh
. "$(dirname "$0")/common.sh"

reader=/usr/bin/python3
"$reader" -c 'import gi; gi.require_version("Atspi", "2.0"); from gi.repository import Atspi' 2>/dev/null ||
  zv_die "python3-pyatspi is not installed (tools/install-deps.sh installs it)"
# The accessibility bus comes first, as on a desktop: the program joins one
# that is there when it starts.
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null ||
  zv_die "no accessibility bus (at-spi2-core)"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
# A configuration folder of the test's own: none of the user's choices.
export XDG_CONFIG_HOME=$work/config

zv_start_program
example=$bindir/Projects/Sun-Earth.txt
zv_load "Sun-Earth.txt" "$example"
# The example's body 2 (the Earth) starts at y = 149597500000 m, shown to seven digits.
timeout -k 5 150 "$reader" "$(dirname "$0")/atspi_check.py" 1.495975e11 ||
  zv_die "the reader did not find the program as it should (above)"
zv_wait_end "after END PROGRAM pressed by its action"
expect_eq "exit code after END PROGRAM" "$ZV_RC" 1
stray=$(zv_stray_stderr)
[ -z "$stray" ] || zv_die "unexpected standard error: $stray"
echo "ok"
