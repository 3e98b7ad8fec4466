#!/usr/bin/env bash
# The export, measured as a whole: `lintrex convert` of a 1000-test results log with 50
# thresholds into a workbook (reading, storing, parsing and writing), against a peer script
# that only writes the same cells with the same formats with python3-xlwt from rows already
# parsed. Prints both times, the ratio, and our peak memory.
#   bench/export/export_bench.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build=${1:-build}
runs=${2:-5}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/bin/lx_make_fixtures" --tests 1000 --log "$work/log1000.csv"
/usr/bin/python3 - "$work/thresholds50.thr" <<'PY'
import sys
lines = ["DUMP", "Lintrex Threshold Settings", "VERSION 2.61"]
for i in range(1, 51):
    lines.append("SETF %d=%d.5(Thresh. Setting %d, Max;0 - %d)" % (i, i, i, 100 + i))
lines.append("END OF DUMP")
open(sys.argv[1], "wb").write(("\r\n".join(lines) + "\r\n$").encode("cp1252"))
PY

ours=0
for _ in $(seq "$runs"); do
  t0=$(date +%s%N)
  "$build/bin/lintrex" convert "$work/log1000.csv" --thresholds "$work/thresholds50.thr" -o "$work/ours.xls"
  t1=$(date +%s%N)
  ours=$((ours + (t1 - t0) / 1000))
done
peak=$( { /usr/bin/time -f "%M" "$build/bin/lintrex" convert "$work/log1000.csv" \
          --thresholds "$work/thresholds50.thr" -o "$work/ours.xls" >/dev/null; } 2>&1 | tail -1)

"$build/bin/lintrex" convert "$work/log1000.csv" --thresholds "$work/thresholds50.thr" --json > "$work/data.json"
peer=0
for _ in $(seq "$runs"); do
  s=$(/usr/bin/python3 "$here/xlwt_peer.py" "$work/data.json" "$work/peer.xls")
  peer=$(awk -v a="$peer" -v b="$s" 'BEGIN { print a + b * 1e6 }')
done
awk -v o="$ours" -v p="$peer" -v n="$runs" -v m="$peak" 'BEGIN {
  printf "lintrex convert (whole conversion) %.1f ms\nxlwt peer (writing only)          %.1f ms\nratio                             %.1f\npeak memory                       %.1f MB\n",
         o / n / 1000, p / n / 1000, p / o, m / 1024 }'
