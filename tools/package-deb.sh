#!/usr/bin/env bash
# Builds the Debian package dist/zorvant_VERSION_amd64.deb from a clean
# Release build (build/package, made afresh each time) with CPack's DEB
# generator, then checks it with lintian: any error fails. Installs the
# Debian packages it needs first (tools/install-deps.sh --package).
#   tools/package-deb.sh            build, package, lintian
# ZV_JOBS=N limits the build to N jobs (default: one a processor).
# Install it with:  sudo apt install ./dist/zorvant_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
case "${1:-}" in
  -h|--help) sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
  "") ;;
  *) echo "unknown option $1 (see tools/package-deb.sh --help)" >&2; exit 2 ;;
esac
started=$(date +%s.%N)
took() { awk -v a="$started" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f s", b - a }'; }

tools/install-deps.sh --package
jobs=${ZV_JOBS:-$(nproc)}
build=build/package
rm -rf "$build"
# Debian's hardening flags; CMake's Release gives the optimisation and no
# debug information (the binaries are stripped anyway). leaves
# out the compiler's .comment section, which a package does not need.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
export DEB_CFLAGS_MAINT_STRIP="-g -O2" DEB_CXXFLAGS_MAINT_STRIP="-g -O2"
cppflags=$(dpkg-buildflags --get CPPFLAGS)
cflags="$(dpkg-buildflags --get CFLAGS) $cppflags"
cxxflags="$(dpkg-buildflags --get CXXFLAGS) $cppflags"
ldflags=$(dpkg-buildflags --get LDFLAGS)
echo "== configure ($build, Release, prefix /usr)"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DZV_BUILD_TESTS=OFF -DZV_BUILD_BENCH=OFF \
  -DCMAKE_C_FLAGS="$cflags" -DCMAKE_CXX_FLAGS="$cxxflags" \
  -DCMAKE_EXE_LINKER_FLAGS="$ldflags" -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" >/dev/null
echo "== build ($jobs jobs)"
cmake --build "$build" -j"$jobs"
echo "== package"
mkdir -p dist
stage=$PWD/$build/cpack
(cd "$build" && cpack -G DEB -B "$stage" >/dev/null)
deb=$(ls "$stage"/zorvant_*_amd64.deb)
name=$(basename "$deb")
rm -f dist/zorvant_*_amd64.deb
mv "$deb" "dist/$name"
deb=dist/$name
echo "== lintian"
# --fail-on error: warnings and notes are listed, errors fail the build.
status=0
lintian --fail-on error --display-info "$deb" >"$build/lintian.txt" 2>&1 || status=$?
# lintian's own remark on being run as root (as CI runs) is no finding.
grep -v '^running with root privileges' "$build/lintian.txt" || true
errors=$(grep -c '^E:' "$build/lintian.txt" || true)
warnings=$(grep -c '^W:' "$build/lintian.txt" || true)
notes=$(grep -c '^I:' "$build/lintian.txt" || true)
echo "lintian: $errors errors, $warnings warnings, $notes notes"
[ "$status" = 0 ] || { echo "lintian found errors in $deb" >&2; exit 1; }
echo "Built $deb ($(du -k "$deb" | cut -f1) kB) in $(took). Install it with: sudo apt install ./$deb"
