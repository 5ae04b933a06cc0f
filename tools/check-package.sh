#!/usr/bin/env bash
# Installs the Debian package (dist/zorvant_*_amd64.deb, tools/package-deb.sh)
# on this machine and uses it as two ordinary users would: zorvant-batch on
# an installed example, and the installed window program's headless demo
# (tools/demo.sh on a private virtual display), each user with their own
# choices; nothing may be written under /usr meanwhile. Run as root on a
# machine meant for it (CI runs it on the fresh Debian 12 machine).
#   tools/check-package.sh
set -euo pipefail
cd "$(dirname "$0")/.."
[ "$(id -u)" = 0 ] || { echo "check-package.sh installs a package: run it as root" >&2; exit 1; }
deb=$(ls dist/zorvant_*_amd64.deb 2>/dev/null | head -1)
[ -n "$deb" ] || { echo "no dist/zorvant_*_amd64.deb (tools/package-deb.sh builds it)" >&2; exit 1; }
fail() { echo "check-package: FAIL: $*" >&2; exit 1; }
started=$(date +%s)

echo "== install $deb"
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "./$deb" >/dev/null
dpkg -s zorvant | grep -E '^(Status|Version|Depends):'
for f in /usr/bin/zorvant /usr/bin/zorvant-batch /usr/share/zorvant/Projects/Sun-Earth.txt \
         /usr/share/zorvant/def_1.bmp /usr/share/applications/zorvant.desktop \
         /usr/share/man/man1/zorvant-batch.1.gz /usr/share/metainfo/org.zorvant.zorvant.metainfo.xml; do
  [ -e "$f" ] || fail "$f is not installed"
done

users=(zv-ann zv-bob)
for u in "${users[@]}"; do id "$u" >/dev/null 2>&1 || useradd -m -s /bin/bash "$u"; done
marker=$(mktemp)
sleep 1  # file times have whole seconds on some file systems
as() { local u=$1; shift; runuser -u "$u" -- env -i HOME="/home/$u" USER="$u" PATH=/usr/bin:/bin LANG=C.UTF-8 "$@"; }

for u in "${users[@]}"; do
  echo "== $u: zorvant-batch on the installed Sun-Earth example"
  out=$(as "$u" bash -c 'cd && zorvant-batch /usr/share/zorvant/Projects/Sun-Earth.txt --steps 8766 --csv year.csv')
  grep -q '^  steps done        8766$' <<<"$out" || fail "zorvant-batch as $u: $out"
  [ -s "/home/$u/year.csv" ] || fail "no CSV in $u's home"
  echo "== $u: the installed window program's headless demo"
  as "$u" "$PWD/tools/with-display.sh" --keep-config "$PWD/tools/demo.sh" --seconds 3 \
    --out "/home/$u/zorvant-screenshot.png" /usr/bin || fail "the demo as $u failed"
  [ -s "/home/$u/zorvant-screenshot.png" ] || fail "no screenshot in $u's home"
  # The demo loaded the example through the open dialog: the user's own
  # settings remember its folder.
  conf=/home/$u/.config/zorvant/zorvant.conf
  grep -q '^projects=/usr/share/zorvant/Projects/$' "$conf" 2>/dev/null || fail "$u's $conf: $(cat "$conf" 2>&1)"
  [ "$(stat -c %U "$conf")" = "$u" ] || fail "$conf belongs to $(stat -c %U "$conf")"
done
written=$(find /usr -newer "$marker" -print 2>/dev/null | head -20)
[ -z "$written" ] || fail "written under /usr while the users ran it: $written"
echo "check-package: installed, both users ran zorvant-batch and the demo, each with their own settings, nothing written under /usr ($(( $(date +%s) - started )) s)"
