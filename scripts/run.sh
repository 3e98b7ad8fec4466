#!/usr/bin/env bash
# Installs what the project needs, builds, and starts Lintrex Reporter on its embedded defaults.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build build -j "$(nproc 2>/dev/null || echo 2)" >/dev/null

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "Lintrex Reporter needs a display: no DISPLAY or WAYLAND_DISPLAY is set." >&2
  echo "Run it from a desktop session, or under a virtual display: xvfb-run -a bash scripts/run.sh" >&2
  echo "The batch tool works without one: build/bin/lintrex convert tests/data/realistic-25.csv --json" >&2
  exit 1
fi
exec build/bin/LXReporter "$@"
