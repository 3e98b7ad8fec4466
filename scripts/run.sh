#!/usr/bin/env bash
# Installs what the project needs, builds, and runs the program on its embedded defaults.
# Until the main window lands this runs the batch tool on a sample results log.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build build -j "$(nproc 2>/dev/null || echo 2)" >/dev/null
exec build/bin/lintrex convert tests/data/realistic-25.csv --json "$@"
