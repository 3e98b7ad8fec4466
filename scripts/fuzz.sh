#!/usr/bin/env bash
# Fuzzes every reader of outside input (fuzz/) with libFuzzer under AddressSanitizer,
# LeakSanitizer and UndefinedBehaviorSanitizer:
#   1. installs what it needs (scripts/install-deps.sh), configures and builds the fuzz targets
#      with clang++ in build-fuzz/;
#   2. runs every kept regression input (fuzz/regressions/<target>/) through its target once;
#   3. fuzzes each target for SECONDS (default 60) from a fresh working corpus made of its
#      seeds, and prints the target's name and number of runs.
# Exits non-zero on any crash, leak, hang, out-of-memory or sanitizer report; the input that
# caused it is left in build-fuzz/fuzz-artifacts/<target>/ and the output in
# build-fuzz/fuzz-logs/<target>.log.
#
#   bash scripts/fuzz.sh [SECONDS]
#
# FUZZ_TARGETS="fuzz_reply fuzz_settings" runs some targets only; FUZZ_TIMEOUT (seconds an
# input may take, default 10) and FUZZ_RSS_MB (memory limit, default 2048) change the limits.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
[[ "$seconds" =~ ^[0-9]+$ ]] || { echo "usage: bash scripts/fuzz.sh [SECONDS]" >&2; exit 2; }
timeout=${FUZZ_TIMEOUT:-10}
rss_mb=${FUZZ_RSS_MB:-2048}
all_targets=(fuzz_open_log fuzz_reply fuzz_thresholds fuzz_settings)
read -r -a targets <<<"${FUZZ_TARGETS:-${all_targets[*]}}"

bash scripts/install-deps.sh

jobs=$(nproc 2>/dev/null || echo 2)
export LANG=C.UTF-8 LC_ALL=C.UTF-8 QT_QPA_PLATFORM=offscreen
symbolizer=/usr/lib/llvm-14/bin/llvm-symbolizer
[ -x "$symbolizer" ] && export ASAN_SYMBOLIZER_PATH="$symbolizer"
export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
unset LX_FUZZ_TRACE
# The targets' temporary files, in memory where the system allows; removed at the end even when
# a target died before it could tidy up.
fuzz_tmp=$(mktemp -d /dev/shm/lx-fuzz.XXXXXX 2>/dev/null || mktemp -d)
trap 'rm -rf "$fuzz_tmp"' EXIT
export LX_FUZZ_TMPDIR="$fuzz_tmp"

build=build-fuzz
configure=(cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++
           -DLX_FUZZ=ON -DBUILD_TESTING=OFF -DLX_BUILD_BENCH=OFF)
command -v ccache >/dev/null 2>&1 && configure+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
if ! "${configure[@]}" >/dev/null; then
  echo "fuzz: configuring again from scratch" >&2
  rm -rf "$build"
  "${configure[@]}" >/dev/null
fi
cmake --build "$build" -j "$jobs" --target fuzz_all

# Seeds beside fuzz/seeds/<target>/: the test fixtures.
add_seeds() {
  local target=$1 corpus=$2 f
  case $target in
    fuzz_open_log)
      cp tests/data/*.csv tests/data/*.dump "$corpus"/ ;;
    fuzz_reply)
      # The header: the command sent, the chunking, the TDR size (fuzz/targets/FuzzReply.cpp).
      for f in tests/data/*.dump; do
        { printf '\001\003\000'; cat "$f"; } >"$corpus/$(basename "$f").reply"
      done
      for f in tests/link/data/*.thr; do
        { printf '\002\002\000'; cat "$f"; } >"$corpus/$(basename "$f").reply"
      done ;;
    fuzz_thresholds)
      cp tests/link/data/*.thr "$corpus"/ ;;
  esac
}

# The dictionary of a target: the words its parsers look for (fuzz/dicts), as one file.
dictionary_of() {
  local target=$1 parts=()
  case $target in
    fuzz_open_log) parts=(results) ;;
    fuzz_reply) parts=(results thresholds reply) ;;
    fuzz_thresholds) parts=(thresholds) ;;
    fuzz_settings) parts=(settings) ;;
  esac
  [ ${#parts[@]} -gt 0 ] || return 0
  mkdir -p "$build/fuzz-dicts"
  local dict="$build/fuzz-dicts/$target.dict" p
  for p in "${parts[@]}"; do cat "fuzz/dicts/$p.dict"; done >"$dict"
  echo "-dict=$dict"
}

# What went wrong, from a libFuzzer log.
fault_of() {
  local log=$1
  if grep -q 'ERROR: libFuzzer: timeout' "$log"; then echo "hang (an input took over ${timeout} s)"
  elif grep -q 'ERROR: LeakSanitizer' "$log"; then echo "leak"
  elif grep -q -e 'out-of-memory' -e 'ERROR: libFuzzer: malloc' "$log"; then echo "out of memory"
  elif grep -q 'runtime error:' "$log"; then echo "undefined behaviour"
  elif grep -q 'ERROR: AddressSanitizer' "$log"; then echo "memory error"
  elif grep -q '==fuzz==' "$log"; then grep -m1 '==fuzz==' "$log" | sed 's/^==fuzz== //'
  elif grep -q -e 'uncaught exception' -e 'terminate called' "$log"; then echo "uncaught exception"
  else echo "crash"
  fi
}

logs="$build/fuzz-logs"
mkdir -p "$logs"
limits=(-rss_limit_mb="$rss_mb" -malloc_limit_mb="$rss_mb" -timeout="$timeout")
failed=()

echo "== regression inputs"
for t in "${targets[@]}"; do
  inputs=()
  if [ -d "fuzz/regressions/$t" ]; then
    while IFS= read -r -d '' f; do inputs+=("$f"); done \
      < <(find "fuzz/regressions/$t" -type f ! -name '*.md' -print0 | sort -z)
  fi
  [ ${#inputs[@]} -eq 0 ] && continue
  log="$logs/$t.regressions.log"
  if "$build/bin/$t" "${limits[@]}" "${inputs[@]}" >"$log" 2>&1; then
    printf '%-16s %d regression inputs pass\n' "$t" "${#inputs[@]}"
  else
    printf '%-16s FAILED on a regression input: %s (see %s)\n' "$t" "$(fault_of "$log")" "$log"
    grep -m1 '^Running: ' "$log" | sed 's/^/                 /' || true
    failed+=("$t")
  fi
done

echo "== fuzzing, ${seconds} s a target"
for t in "${targets[@]}"; do
  corpus="$build/fuzz-corpus/$t"
  artifacts="$build/fuzz-artifacts/$t"
  rm -rf "$corpus" "$artifacts"
  mkdir -p "$corpus" "$artifacts"
  cp "fuzz/seeds/$t"/* "$corpus"/ 2>/dev/null || true
  add_seeds "$t" "$corpus"
  log="$logs/$t.log"
  dict=$(dictionary_of "$t")
  status=0
  "$build/bin/$t" "${limits[@]}" ${dict:+"$dict"} -max_total_time="$seconds" -detect_leaks=1 \
    -print_final_stats=1 -artifact_prefix="$artifacts/" "$corpus" >"$log" 2>&1 || status=$?
  runs=$(grep -m1 -o 'stat::number_of_executed_units: [0-9]*' "$log" | grep -o '[0-9]*$' || true)
  [ -n "$runs" ] || runs=$(grep -o '^#[0-9]*' "$log" | tail -1 | tr -d '#' || true)
  corpus_size=$(find "$corpus" -type f | wc -l)
  if [ "$status" -eq 0 ] && ! grep -q -e 'runtime error:' -e 'ERROR: .*Sanitizer' "$log"; then
    printf '%-16s %s runs, corpus %s inputs, no findings\n' "$t" "${runs:-?}" "$corpus_size"
  else
    printf '%-16s %s runs, FAILED: %s\n' "$t" "${runs:-?}" "$(fault_of "$log")"
    find "$artifacts" -type f | sed 's/^/                 input: /'
    echo "                 output: $log"
    failed+=("$t")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: findings in ${failed[*]}; keep each input that found a fault in fuzz/regressions/<target>/" >&2
  exit 1
fi
echo "fuzz: no findings."
