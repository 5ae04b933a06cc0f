#!/usr/bin/env bash
# Builds ZORVANT (Release) and starts it. Installs the Debian packages it
# needs first.
#   ./run.sh                     build, then start the program on the display
#   ./run.sh --screenshot FILE   where the headless run puts its screenshot
#   ./run.sh --headless          the headless run even when there is a display
#   ./run.sh --seconds N         how long the headless run lets the example run
# Without a display (DISPLAY unset) it starts a private virtual display
# (Xvfb with openbox), shows the program at work there with real pointer and
# keyboard input (load the Sun-Earth example, START, let it run, screenshot,
# STOP, END PROGRAM; tools/demo.sh) and saves the screenshot, by default as
# zorvant-screenshot.png in the current folder.
# ZV_BUILD_DIR=folder uses the program already built there instead of
# building (a build folder, with the program in its bin/).
set -euo pipefail
caller=$PWD
cd "$(dirname "$0")"

shot=zorvant-screenshot.png
headless=0
demo_args=()
while [ $# -gt 0 ]; do
  case $1 in
    --screenshot)
      [ $# -ge 2 ] || { echo "--screenshot needs a file name" >&2; exit 2; }
      shot=$2; shift 2 ;;
    --headless) headless=1; shift ;;
    --seconds)
      [ $# -ge 2 ] || { echo "--seconds needs a number" >&2; exit 2; }
      demo_args+=(--seconds "$2"); shift 2 ;;
    -h|--help) sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "unknown option $1 (see ./run.sh --help)" >&2; exit 2 ;;
  esac
done
[ -n "${DISPLAY:-}" ] || headless=1
case $shot in /*) ;; *) shot=$caller/$shot ;; esac

tools/install-deps.sh
if [ -n "${ZV_BUILD_DIR:-}" ]; then
  case $ZV_BUILD_DIR in /*) build=$ZV_BUILD_DIR ;; *) build=$caller/$ZV_BUILD_DIR ;; esac
  [ -x "$build/bin/zorvant" ] || { echo "ZV_BUILD_DIR: no program $build/bin/zorvant" >&2; exit 1; }
else
  build=build/release
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZV_BUILD_TESTS=OFF -DZV_BUILD_BENCH=OFF >/dev/null
  cmake --build "$build" -j"$(nproc)"
fi

if [ "$headless" = 0 ]; then
  exec "$build/bin/zorvant"
fi

echo "No display: showing ZORVANT on a private virtual display (Xvfb 1920 x 1080 with openbox)."
unset DISPLAY
if ! tools/with-display.sh tools/demo.sh --out "$shot" "${demo_args[@]}" "$build/bin" 2>&1; then
  echo "The headless run failed (see above)." >&2
  exit 1
fi
echo "Done. The screenshot is $shot."
