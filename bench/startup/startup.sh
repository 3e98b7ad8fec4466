#!/usr/bin/env bash
# Start-up to a usable window, as whole processes: LXReporter (start, deferred start-up done,
# quit) against a bare Qt window built the same way. Runs both N times alternately on the
# offscreen platform (or the display given) and prints the median wall time of each and the
# ratio of the medians. The machines are shared, so medians of alternated runs, not means.
#   bench/startup/startup.sh [BUILD_DIR] [N]
set -euo pipefail
build=${1:-build}
n=${2:-20}
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_RUNTIME_DIR="$home" LX_QUIT_AFTER_STARTUP=1
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
mkdir -p "$home/Documents"

run() {  # prints elapsed microseconds of one run of "$@", by the shell's own clock
  local t0 t1
  t0=${EPOCHREALTIME/[.,]/}
  "$@" >/dev/null 2>&1
  t1=${EPOCHREALTIME/[.,]/}
  echo $((t1 - t0))
}

"$build/bin/LXReporter" >/dev/null 2>&1  # a first run writes the settings file
prog=() bare=()
for _ in $(seq "$n"); do
  prog+=("$(run "$build/bin/LXReporter")")
  bare+=("$(run "$build/bin/bare_window")")
done
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
p=$(median "${prog[@]}")
b=$(median "${bare[@]}")
awk -v p="$p" -v b="$b" -v n="$n" 'BEGIN {
  printf "runs        %d each, alternated; medians\nLXReporter  %.1f ms\nbare window %.1f ms\nratio       %.2f\n", n, p / 1000, b / 1000, p / b }'
