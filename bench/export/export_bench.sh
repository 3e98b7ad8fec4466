#!/usr/bin/env bash
# The export, measured against a peer that writes the same cells with the same formats with
# python3-xlwt (xlwt_peer.py), on a results log of TESTS tests (default 1000) and a threshold
# dump of 50 settings:
#   1. the export step alone: export_bench (a filled store written into a workbook and saved)
#      against the peer's own time for building and saving its workbook from rows already
#      parsed;
#   2. the whole process: `lintrex convert LOG --thresholds DUMP -o FILE` against the whole
#      peer script (start-up, reading the rows, building, saving), process to process;
#   3. memory: lintrex's peak RSS, and the heap the export step adds (export_bench --memory).
# Prints the medians of RUNS runs (default 7) and the ratios.
#   bench/export/export_bench.sh [BUILD_DIR] [RUNS] [TESTS]
set -euo pipefail
build=${1:-build}
runs=${2:-7}
tests=${3:-1000}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LANG=C.UTF-8 LC_ALL=C.UTF-8

"$build/bin/lx_make_fixtures" --tests "$tests" --log "$work/log.csv"
/usr/bin/python3 - "$work/thresholds50.thr" <<'PY'
import sys
lines = ["DUMP", "Lintrex Threshold Settings", "VERSION 2.61"]
for i in range(1, 51):
    lines.append("SETF %d=%d.5(Thresh. Setting %d, Max;0 - %d)" % (i, i, i, 100 + i))
lines.append("END OF DUMP")
open(sys.argv[1], "wb").write(("\r\n".join(lines) + "\r\n$").encode("cp1252"))
PY
convert=("$build/bin/lintrex" convert "$work/log.csv" --thresholds "$work/thresholds50.thr")
"${convert[@]}" --json > "$work/data.json"

# The runs interleave ours and the peer's, so that both meet the same load on a shared
# machine; each run gives both of the peer's times (the whole process timed from outside,
# building and saving timed inside).
for _ in $(seq "$runs"); do
  # 1. The export step alone: the median of a few repetitions.
  LX_BENCH_LOG="$work/log.csv" LX_BENCH_THRESHOLDS="$work/thresholds50.thr" \
    "$build/bin/export_bench" --benchmark_repetitions=3 --benchmark_min_time=0.1 \
    --benchmark_report_aggregates_only=true --benchmark_format=json 2> /dev/null \
    | /usr/bin/python3 -c 'import json, sys
b = {x["aggregate_name"]: x for x in json.load(sys.stdin)["benchmarks"] if x.get("run_type") == "aggregate"}["median"]
scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
print(b["real_time"] * scale, b["cpu_time"] * scale)' >> "$work/step.txt"
  # 2. The whole process, ours and the peer's, from the shell's own clock (microseconds) read
  # just before the process starts and just after it has ended: no clock program's own
  # start-up in the figures.
  t0=${EPOCHREALTIME/[.,]/}
  "${convert[@]}" -o "$work/ours.xls" > /dev/null
  t1=${EPOCHREALTIME/[.,]/}
  /usr/bin/python3 "$here/xlwt_peer.py" "$work/data.json" "$work/peer.xls" > "$work/inside.txt"
  t2=${EPOCHREALTIME/[.,]/}
  echo "$((t1 - t0)) $((t2 - t1)) $(cat "$work/inside.txt")" >> "$work/whole.txt"
done

# 3. Memory.
peak=$( { /usr/bin/time -f "%M" "${convert[@]}" -o "$work/ours.xls" > /dev/null; } 2>&1 | tail -1)
heap=$(LX_BENCH_LOG="$work/log.csv" LX_BENCH_THRESHOLDS="$work/thresholds50.thr" "$build/bin/export_bench" --memory | tail -1)

/usr/bin/python3 - "$work" "$tests" "$peak" "$heap" "$(stat -c %s "$work/ours.xls")" "$(stat -c %s "$work/peer.xls")" <<'PY'
import statistics, sys
work, tests, peak, heap, ours_size, peer_size = sys.argv[1:]
step = [tuple(map(float, l.split())) for l in open(work + "/step.txt")]
whole = [tuple(map(float, l.split())) for l in open(work + "/whole.txt")]
med = statistics.median
step_wall, step_cpu = med(s[0] for s in step), med(s[1] for s in step)
ours_whole, peer_whole = med(w[0] / 1000 for w in whole), med(w[1] / 1000 for w in whole)
peer_inside = med(w[2] * 1000 for w in whole)
print("%s tests, 50 thresholds; medians of %d interleaved runs" % (tests, len(whole)))
print("export step alone (store to file)   %8.1f ms wall, %.1f ms CPU" % (step_wall, step_cpu))
print("xlwt peer, building and saving      %8.1f ms" % peer_inside)
print("  ratio                             %8.1f (median of the runs' ratios; %.1f against our CPU time)"
      % (med(w[2] * 1000 / s[0] for s, w in zip(step, whole)), med(w[2] * 1000 / s[1] for s, w in zip(step, whole))))
print("lintrex convert -o, whole process   %8.1f ms" % ours_whole)
print("xlwt peer script, whole process     %8.1f ms" % peer_whole)
print("  ratio                             %8.1f (median of the runs' ratios)" % med(w[1] / w[0] for w in whole))
print("lintrex convert -o peak RSS         %8.1f MiB" % (int(peak) / 1024))
print("export step: %s" % heap)
print("workbook sizes: ours %d bytes, peer %d bytes" % (int(ours_size), int(peer_size)))
PY
