#!/usr/bin/env bash
# Installs what the project needs, builds, and starts Lintrex Reporter on its embedded
# defaults, with the simulated test set (lintrex-sim) in its "Port" menu: choose the port
# "/tmp/lintrex-sim-$USER", then Lintrex > Get Results.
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

link="/tmp/lintrex-sim-${USER:-$(id -un)}"
build/bin/lintrex-sim --link "$link" --tests 40 >/dev/null &
sim=$!
trap 'kill $sim 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -e "$link" ] && break; sleep 0.1; done
echo "Simulated test set on $link: choose it in the Port menu, then Lintrex > Get Results." >&2
build/bin/LXReporter --port "$link" "$@"
