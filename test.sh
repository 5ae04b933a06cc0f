#!/usr/bin/env bash
# Builds ZORVANT and runs every test: the normal build, then the same tests
# under AddressSanitizer + UndefinedBehaviorSanitizer (the fuzz targets for a
# minute each), then the simulation and zorvant-batch tests and the
# program's start/stop load test under ThreadSanitizer. Installs the Debian packages it needs first.
#   ./test.sh           everything
#   ./test.sh --quick   the normal build and its tests only
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh

quick=0
[ "${1:-}" = "--quick" ] && quick=1
jobs=$(nproc)

# Debug information as line tables only (-g1): stack traces and sanitizer
# reports keep their files and lines, and the builds take a third less time.
g1=(-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
    -DCMAKE_CXX_FLAGS_DEBUG="-g1" -DCMAKE_C_FLAGS_DEBUG="-g1")

# Warnings fail the test builds, so none creeps in unseen.
build() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "${g1[@]}" -DZV_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
}
# Tests that fail are run once more, alone; CI stays red unless they then
# pass, and a test that passes only then is named loudly as flaky.
run_tests() {
  local dir=$1; shift
  tools/with-display.sh ctest --test-dir "$dir" --output-on-failure -j"$jobs" "$@" && return 0
  echo "!!! FLAKY OR FAILING: the failed tests above run once more, one at a time"
  tools/with-display.sh ctest --test-dir "$dir" --output-on-failure --rerun-failed "$@" || return 1
  echo "!!! FLAKY: they passed when run again; see their first failure above"
}

echo "== build, lint and tests"
build build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZV_FUZZ_SECONDS=10
tools/lint.sh build/test
run_tests build/test
[ "$quick" = 1 ] && exit 0

echo "== address + undefined sanitizers"
build build/asan -DCMAKE_BUILD_TYPE=Debug -DZV_SANITIZE=address -DZV_BUILD_BENCH=OFF -DZV_FUZZ_SECONDS=60
# Mesa and the X libraries keep caches for the process's life; leaks are
# checked in the tests that do not touch the display.
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_tests build/asan -LE 'nosan'

echo "== thread sanitizer: simulation, zorvant-batch's workers, and the program started and stopped under load"
# Only what this step runs is built. Qt and Mesa are not instrumented; the
# suppressions (tests/stress/tsan.supp) say why each library is excused.
# They hold for the build too: its picture tools run on Qt.
export TSAN_OPTIONS="halt_on_error=1 suppressions=$PWD/tests/stress/tsan.supp"
cmake -S . -B build/tsan -G Ninja "${g1[@]}" -DZV_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZV_SANITIZE=thread \
  -DZV_BUILD_BENCH=OFF >/dev/null
cmake --build build/tsan -j"$jobs" --target simulation_tests stress_tests batch_tests zorvant-batch
run_tests build/tsan -L 'simulation|stress|batch'
echo "== all tests passed"
