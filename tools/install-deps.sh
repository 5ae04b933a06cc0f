#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need.
#   tools/install-deps.sh             building, running and testing
#   tools/install-deps.sh --package   and building and checking the Debian
#                                     package (tools/package-deb.sh)
# Idempotent: packages already present are left alone, so a second run installs nothing.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ make pkg-config
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev qt6-svg-dev libqt6svg6
  libgl1-mesa-dev libglu1-mesa-dev libgl1-mesa-dri mesa-utils libx11-dev libxcb1-dev
  xvfb xauth xdotool x11-utils imagemagick openbox
  parallel
  xfwm4 dbus-daemon
  at-spi2-core python3-pyatspi
  fonts-dejavu-core fonts-liberation2
  locales-all
  clang libclang-rt-dev clang-tidy clang-format
  # the desktop files' checks (AppStream, menu entry, manual pages), and a
  # Wayland compositor with XWayland and Qt's Wayland backend for the
  # program's run on a Wayland session
  appstream desktop-file-utils man-db groff-base
  weston xwayland qt6-wayland
)
case "${1:-}" in
  --package) PACKAGES+=(dpkg-dev file lintian) ;;
  "") ;;
  *) echo "usage: tools/install-deps.sh [--package]" >&2; exit 2 ;;
esac

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing Debian packages: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then SUDO="sudo"; else
    echo "error: these packages are missing and there is no sudo to install them: ${missing[*]}" >&2
    exit 1
  fi
fi
# Several runs may start at the same moment (a build and a test run, or
# two engineers): ours take turns on a lock of their own, and apt waits for
# the package system's locks held by anyone else instead of failing.
lock=/var/cache/apt/zorvant-install-deps.lock
wait_s=900
apt=(env DEBIAN_FRONTEND=noninteractive flock -w "$wait_s" "$lock"
     apt-get -o DPkg::Lock::Timeout="$wait_s" -qq)
# apt-get update does not wait for the package lists' lock as install waits
# for dpkg's: while someone else holds it, try again every 5 s (up to the
# same bound); any other failure is tried three times.
updated=0 failures=0 waited=0
while :; do
  if out=$($SUDO "${apt[@]}" update 2>&1); then updated=1; break; fi
  if grep -q 'Could not get lock' <<<"$out" && [ "$waited" -lt "$wait_s" ]; then
    [ "$waited" = 0 ] && echo "Waiting for the package lists' lock: $(grep -m1 'Could not get lock' <<<"$out")" >&2
    sleep 5; waited=$((waited + 5)); continue
  fi
  printf '%s\n' "$out" >&2
  failures=$((failures + 1))
  [ "$failures" -lt 3 ] || break
  echo "apt-get update failed (try $failures of 3); trying again shortly" >&2
  sleep $((failures * 10))
done
[ "$updated" = 1 ] || { echo "error: apt-get update failed" >&2; exit 1; }
$SUDO "${apt[@]}" install -y --no-install-recommends "${missing[@]}"
