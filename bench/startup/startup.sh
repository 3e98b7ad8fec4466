#!/usr/bin/env bash
# Start-up to a usable window, as whole processes: LXReporter (start, deferred start-up done,
# quit) against a bare Qt window built the same way. Runs both N times alternately on the
# offscreen platform (or the display given) and prints the mean wall time of each and the
# ratio.
#   bench/startup/startup.sh [BUILD_DIR] [N]
set -euo pipefail
build=${1:-build}
n=${2:-20}
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_RUNTIME_DIR="$home" LX_QUIT_AFTER_STARTUP=1
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
mkdir -p "$home/Documents"

run() {  # prints elapsed milliseconds of one run of "$@"
  local t0 t1
  t0=$(date +%s%N)
  "$@" >/dev/null 2>&1
  t1=$(date +%s%N)
  echo $(( (t1 - t0) / 1000000 ))
}

"$build/bin/LXReporter" >/dev/null 2>&1  # a first run writes the settings file
prog=0 bare=0
for _ in $(seq "$n"); do
  prog=$((prog + $(run "$build/bin/LXReporter")))
  bare=$((bare + $(run "$build/bin/bare_window")))
done
awk -v p="$prog" -v b="$bare" -v n="$n" 'BEGIN {
  printf "LXReporter  %.1f ms\nbare window %.1f ms\nratio       %.2f\n", p / n, b / n, p / b }'
