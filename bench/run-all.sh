#!/usr/bin/env bash
# Every speed and memory measurement with its peer, in one go, on one machine:
#   1. intake: `lintrex convert LOG --json` of a 400-test log against a bare insert of the same
#      lines into a DataLines-shaped table in one transaction (whole processes), and the peak
#      memory of the same command for larger logs;
#   2. export: the export step alone (store to file) against python3-xlwt building and saving
#      the same cells, and `lintrex convert -o` of 1000 tests and 50 thresholds against a whole
#      xlwt script;
#   3. memory of `lintrex convert -o` for logs of 5,000 to 40,000 tests (growth per test);
#   4. the window: a header click on a list of 5,000 tests against a plain QTableView over a
#      QSortFilterProxyModel of the same rows sorted by the same column, and Open Log of 5,000
#      tests beside the list query of a load;
#   5. start-up of the program against a bare Qt window.
# The machines are shared: each script alternates its runs with the peer's and prints
# medians and the ratio of one run.
#   bench/run-all.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
export LANG=C.UTF-8 LC_ALL=C.UTF-8 QT_QPA_PLATFORM=offscreen
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "== 1. intake of a 400-test log, whole process, against the bare insert"
/usr/bin/python3 "$here/intake/intake_bench.py" "$build" --runs 21 --tests 400 --peaks 10000

echo
echo "== 2. export: the export step and lintrex convert -o against python3-xlwt"
bash "$here/export/export_bench.sh" "$build" 9 1000

echo
echo "== 3. peak memory of lintrex convert -o"
prev_tests=0 prev_kib=0
for tests in 5000 10000 20000 40000; do
  "$build/bin/lx_make_fixtures" --tests "$tests" --log "$work/log.csv" >/dev/null
  /usr/bin/time -f '%M' -o "$work/peak" "$build/bin/lintrex" convert "$work/log.csv" -o "$work/out.xls" >/dev/null 2>&1
  kib=$(tail -1 "$work/peak")
  size=$(stat -c %s "$work/log.csv")
  if [ "$prev_tests" -gt 0 ]; then
    per=$(awk -v a="$kib" -v b="$prev_kib" -v t="$tests" -v p="$prev_tests" 'BEGIN { printf "%.2f", (a - b) / (t - p) }')
    growth="; $per KiB per test more than the size before"
  else
    growth=""
  fi
  awk -v t="$tests" -v k="$kib" -v s="$size" -v g="$growth" \
    'BEGIN { printf "%6d tests (log %5.1f MB): peak %6.1f MiB%s\n", t, s / 1e6, k / 1024, g }'
  prev_tests=$tests prev_kib=$kib
done

echo
echo "== 4. the window with 5,000 tests: header click against a plain QTableView over a QSortFilterProxyModel; Open Log"
"$build/bin/list_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_display_aggregates_only=true 2>/dev/null

echo
echo "== 5. start-up against a bare Qt window"
bash "$here/startup/startup.sh" "$build" 21
