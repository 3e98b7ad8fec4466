#!/usr/bin/env bash
# Tests the Windows build of scripts/build-windows.sh under Wine:
#   1. every test executable of build-win/ through CTest (the window tests on the offscreen
#      platform), Wine running each one;
#   2. a download end to end: the simulated test set (the native lintrex-sim) on a
#      pseudo-terminal that Wine serves as COM5, read by lintrex.exe, compared with what the
#      native lintrex reads from the same simulated set;
#   3. LXReporter.exe on a virtual display with the 25-test sample opened: a screenshot in
#      build-win/screenshot.png, then File > Exit, which writes its settings file;
#   4. the installer run silently, the installed program started, the uninstaller run.
# Wine runs in a prefix of its own, build-win/wine, made afresh by each run.
# Prints "N passed, N failed" at the end; the exit status is 0 only when nothing failed.
set -uo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
WIN_BUILD=$repo/build-win
HOST_BUILD=$repo/build-host
[ -f "$WIN_BUILD/wine-env.sh" ] || { echo "test-windows: no Windows build; run scripts/build-windows.sh first" >&2; exit 1; }
# shellcheck source=/dev/null
source "$WIN_BUILD/wine-env.sh"
export WINEPREFIX=$WIN_BUILD/wine WINEARCH=win64 WINEDLLOVERRIDES="mscoree,mshtml="
WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver64
[ -x "$WINESERVER" ] || WINESERVER=/usr/lib/wine/wineserver
PACKAGES=(xvfb xauth openbox xdotool imagemagick)

passed=0
failed=0
log() { echo "test-windows: $*" >&2; }
pass() { passed=$((passed + 1)); log "passed: $1"; }
fail() { failed=$((failed + 1)); log "FAILED: $1"; }

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  log "installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq && apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  "$WINESERVER" -k 2>/dev/null
  wait 2>/dev/null
}
trap cleanup EXIT

# --- Wine -------------------------------------------------------------------------------------
rm -rf "$WINEPREFIX"
"$WINE" wineboot -i >/dev/null 2>&1
# One wineserver for the whole run, so that every program below finds the same one.
"$WINESERVER" -p >/dev/null 2>&1

# The simulated set on a pseudo-terminal, served by Wine as COM5. Its --link keeps the name
# steady should the simulator move to a new terminal.
sim_link=$WIN_BUILD/sim-com5
"$HOST_BUILD/bin/lintrex-sim" --link "$sim_link" --tests 40 >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -e "$sim_link" ] && break; sleep 0.1; done
"$WINE" reg add 'HKLM\Software\Wine\Ports' /v COM5 /t REG_SZ /d "$sim_link" /f >/dev/null 2>&1
"$WINESERVER" -k 2>/dev/null; "$WINESERVER" -w 2>/dev/null
"$WINESERVER" -p >/dev/null 2>&1
# Wine's own services start with the first program and live on; started here, they hold no
# pipe of CTest's open (CTest would wait for it to close).
"$WINE" wineboot >/dev/null 2>&1

# --- 1. the test executables --------------------------------------------------------------------
ctest_log=$WIN_BUILD/ctest.log
LANG=C.UTF-8 LC_ALL=C.UTF-8 QT_QPA_PLATFORM=offscreen LX_SERIAL_PORT=COM5 \
  ctest --test-dir "$WIN_BUILD" --output-on-failure -j2 --timeout 300 >"$ctest_log" 2>&1
summary=$(grep -E 'tests passed, [0-9]+ tests failed' "$ctest_log" | tail -1)
log "CTest: ${summary:-no summary, see $ctest_log}"
c_failed=$(sed -nE 's/.* ([0-9]+) tests failed.*/\1/p' <<<"$summary")
c_total=$(sed -nE 's/.* out of ([0-9]+).*/\1/p' <<<"$summary")
if [ -n "$c_total" ]; then
  passed=$((passed + c_total - c_failed)); failed=$((failed + c_failed))
  [ "$c_failed" -eq 0 ] || grep -E '^\s+[0-9]+ - ' "$ctest_log" >&2
else
  fail "CTest"
fi

# --- 2. a download through COM5 -------------------------------------------------------------------
native_sim_link=$WIN_BUILD/sim-native
"$HOST_BUILD/bin/lintrex-sim" --link "$native_sim_link" --tests 40 >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -e "$native_sim_link" ] && break; sleep 0.1; done
"$HOST_BUILD/bin/lintrex" download --port "$native_sim_link" --thresholds --json >"$WIN_BUILD/download-linux.json" 2>/dev/null
"$WINE" "$WIN_BUILD/bin/lintrex.exe" download --port COM5 --thresholds --json >"$WIN_BUILD/download-windows.json" 2>"$WIN_BUILD/download-windows.err"
if [ -s "$WIN_BUILD/download-linux.json" ] && cmp -s "$WIN_BUILD/download-linux.json" "$WIN_BUILD/download-windows.json"; then
  pass "the download through COM5 reads what the native download reads ($(wc -c <"$WIN_BUILD/download-linux.json") bytes)"
else
  fail "the download through COM5 (compare $WIN_BUILD/download-linux.json and download-windows.json)"
fi

# --- 3. the window -------------------------------------------------------------------------------
# A wineserver started inside the virtual display, so that the window paints there.
sample=$repo/tests/data/realistic-25.csv
settings_file="$WINEPREFIX/drive_c/users/Public/Documents/Tarvonel Networks/LXR/LXR.ini"
"$WINESERVER" -k 2>/dev/null; "$WINESERVER" -w 2>/dev/null
display=:$((70 + RANDOM % 20))
Xvfb "$display" -screen 0 1280x900x24 >/dev/null 2>&1 &
pids+=($!)
sleep 1
DISPLAY=$display openbox >/dev/null 2>&1 &
pids+=($!)
DISPLAY=$display "$WINESERVER" -p >/dev/null 2>&1
rm -f "$settings_file"
DISPLAY=$display "$WINE" "$WIN_BUILD/bin/LXReporter.exe" >/dev/null 2>&1 &
app=$!
if DISPLAY=$display timeout 90 xdotool search --sync --onlyvisible --name "Lintrex Reporter" >/dev/null 2>&1; then
  sleep 2
  DISPLAY=$display xdotool search --onlyvisible --name "Lintrex Reporter" windowactivate --sync key ctrl+o
  sleep 3
  DISPLAY=$display xdotool type --delay 5 "Z:${sample//\//\\}"
  DISPLAY=$display xdotool key Return
  sleep 4
  DISPLAY=$display import -window root "$WIN_BUILD/screenshot.png"
  # Alt+F opens the File menu on its first item; Up wraps round to its last, Exit.
  DISPLAY=$display xdotool search --onlyvisible --name "Lintrex Reporter" windowactivate --sync key alt+f Up Return
  for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
  if ! kill -0 "$app" 2>/dev/null && [ -s "$settings_file" ]; then
    pass "LXReporter.exe showed the sample (build-win/screenshot.png) and File > Exit wrote its settings file"
  else
    fail "LXReporter.exe did not close through File > Exit with its settings file written"
    kill "$app" 2>/dev/null
  fi
else
  fail "LXReporter.exe showed no window"
  kill "$app" 2>/dev/null
fi

# --- 4. the installer ----------------------------------------------------------------------------
setup=$(ls "$repo"/dist/LintrexReporter-*-win64-setup.exe 2>/dev/null | head -1)
installed="$WINEPREFIX/drive_c/Program Files/Lintrex Reporter"
if [ -z "$setup" ]; then
  fail "no installer in dist/"
else
  DISPLAY=$display "$WINE" "$setup" /S >/dev/null 2>&1
  if [ -x "$installed/LXReporter.exe" ] || [ -f "$installed/LXReporter.exe" ]; then
    pass "the installer installed into Program Files"
    DISPLAY=$display "$WINE" "$installed/LXReporter.exe" >/dev/null 2>&1 &
    app=$!
    if DISPLAY=$display timeout 90 xdotool search --sync --onlyvisible --name "Lintrex Reporter" >/dev/null 2>&1; then
      pass "the installed LXReporter.exe starts"
    else
      fail "the installed LXReporter.exe showed no window"
    fi
    kill "$app" 2>/dev/null; wait "$app" 2>/dev/null
    DISPLAY=$display "$WINE" "$installed/Uninstall.exe" /S >/dev/null 2>&1
    # The uninstaller copies itself away and runs from there: give it a moment.
    for _ in $(seq 100); do [ -e "$installed/LXReporter.exe" ] || break; sleep 0.1; done
    if [ ! -e "$installed" ]; then pass "the uninstaller removed the program"; else fail "the uninstaller left $installed"; fi
  else
    fail "the installer installed nothing into Program Files"
  fi
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
