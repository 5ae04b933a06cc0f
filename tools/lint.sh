#!/usr/bin/env bash
# clang-tidy over the product code (not the tests, tools or benchmarks)
# with the checks of .clang-tidy, and the layout of every C++ file as
# .clang-format has it; any finding fails.
#   tools/lint.sh BUILD_DIR    a configured build with compile_commands.json
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: tools/lint.sh BUILD_DIR}
[ -f "$build/compile_commands.json" ] || { echo "lint: no $build/compile_commands.json" >&2; exit 2; }
# find, not git: CI runs on an exported tree without git
mapfile -t files < <(find simulation project view platform shell panels controls batch ui \
  -name '*.cpp' 2>/dev/null | sort)
[ "${#files[@]}" -gt 0 ] || { echo "lint: no source files found" >&2; exit 2; }
out=$(mktemp)
trap 'rm -f "$out"' EXIT
status=0
# GCC-only flags of a file (kernel.cpp's scheduling) are no finding.
printf '%s\n' "${files[@]}" | xargs -P "$(nproc)" -n 4 clang-tidy -p "$build" --quiet \
  --extra-arg=-Wno-ignored-optimization-argument >"$out" 2>/dev/null || status=$?
if grep -q 'warning:\|error:' "$out"; then
  grep -A3 'warning:\|error:' "$out" >&2
  echo "lint: $(grep -c 'warning:\|error:' "$out") finding(s) in ${#files[@]} files" >&2
  exit 1
fi
[ "$status" = 0 ] || { cat "$out" >&2; echo "lint: clang-tidy failed (exit $status)" >&2; exit 1; }
# The layout as .clang-format has it, in every C++ file of the tree.
mapfile -t sources < <(find simulation project view platform shell panels controls batch ui resources tests bench tools \
  \( -name '*.cpp' -o -name '*.h' \) 2>/dev/null | sort)
if ! clang-format --dry-run --Werror "${sources[@]}" 2>"$out"; then
  head -40 "$out" >&2
  echo "lint: the layout differs from .clang-format (clang-format -i FILE mends it)" >&2
  exit 1
fi
echo "lint: ${#files[@]} files, no findings; ${#sources[@]} files laid out as .clang-format says"
