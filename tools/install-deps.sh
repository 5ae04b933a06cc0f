#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need.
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
  fonts-dejavu-core fonts-liberation2
  locales-all
  clang libclang-rt-dev
)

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
updated=0
for try in 1 2 3; do
  if $SUDO "${apt[@]}" update; then updated=1; break; fi
  echo "apt-get update failed (try $try of 3); trying again shortly" >&2
  sleep $((try * 10))
done
[ "$updated" = 1 ] || { echo "error: apt-get update failed three times" >&2; exit 1; }
$SUDO "${apt[@]}" install -y --no-install-recommends "${missing[@]}"
