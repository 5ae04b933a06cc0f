#!/usr/bin/env bash
# Builds ZORVANT (Release) and starts it. Installs the Debian packages it
# needs first.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DZV_BUILD_TESTS=OFF -DZV_BUILD_BENCH=OFF >/dev/null
cmake --build build/release -j"$(nproc)"
if [ ! -x build/release/bin/zorvant ]; then
  echo "Built the libraries; the zorvant program itself is not there yet (its windows are still being written)."
  exit 0
fi
exec build/release/bin/zorvant "$@"
