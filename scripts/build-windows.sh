#!/usr/bin/env bash
# Cross-builds the program for 64-bit Windows on Debian 12 with MinGW-w64.
#
# What the build needs and Debian does not carry for Windows is built once from Debian's own
# source packages into a cache folder outside the repository, $LX_WIN_CACHE (default
# ~/.cache/lintrex-win64):
#   qt/       Qt's qtbase 6.4.2 (Core, Gui, Widgets, PrintSupport, Test; the windows and offscreen
#             platform plugins, the windowsvista style), shared, Release
#   sqlite/   the SQLite amalgamation as a static library, with a pkg-config file
#   gtest/    GoogleTest and GoogleMock, static
#   logs/     the build logs; stamps/ marks each part done, so a second run reuses it
# Qt takes an hour or more on two cores; it is built at the lowest priority, and SQLite and
# GoogleTest are built while it runs.
#
# Usage: scripts/build-windows.sh [--deps-only]
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

CACHE=${LX_WIN_CACHE:-$HOME/.cache/lintrex-win64}
TOOLCHAIN=$repo/cmake/mingw-w64-x86_64.cmake
QT_VERSION=6.4.2
JOBS=${LX_WIN_JOBS:-2}
deps_only=0
[ "${1:-}" = "--deps-only" ] && deps_only=1

mkdir -p "$CACHE"/{stamps,logs,src}
CACHE=$(cd "$CACHE" && pwd)
log() { echo "build-windows: $*" >&2; }
elapsed() { local s=$(( $(date +%s) - $1 )); printf '%dm%02ds' $((s / 60)) $((s % 60)); }

# --- Debian packages ------------------------------------------------------------------------
PACKAGES=(
  gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev
  wine64 nsis tcl
  cmake ninja-build perl python3 pkg-config dpkg-dev xz-utils
  qt6-base-dev qt6-base-dev-tools libgl-dev
  googletest
)
install_packages() {
  local missing=() p
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return
  log "installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# --- Debian source packages -----------------------------------------------------------------
# A private copy of the system's package sources with source lines added, and private lists:
# the system's own apt configuration stays as it is.
APT_DIR=$CACHE/apt
APT_OPTS=(-o "Dir::Etc::SourceList=$APT_DIR/sources.list" -o "Dir::Etc::SourceParts=$APT_DIR/sources.list.d"
          -o "Dir::State::Lists=$APT_DIR/lists" -o "Dir::Cache=$APT_DIR/cache" -o APT::Sandbox::User=root)
prepare_source_lists() {
  [ -f "$CACHE/stamps/apt-sources" ] && return
  rm -rf "$APT_DIR"
  mkdir -p "$APT_DIR"/{sources.list.d,lists/partial,cache/archives/partial}
  : > "$APT_DIR/sources.list"
  if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^[[:space:]]*deb[[:space:]]\+/deb-src /p' /etc/apt/sources.list >> "$APT_DIR/sources.list"
  fi
  local f
  for f in /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] && sed -n 's/^[[:space:]]*deb[[:space:]]\+/deb-src /p' "$f" >> "$APT_DIR/sources.list"
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && sed 's/^Types:.*/Types: deb-src/' "$f" > "$APT_DIR/sources.list.d/$(basename "$f")"
  done
  apt-get "${APT_OPTS[@]}" update -qq
  touch "$CACHE/stamps/apt-sources"
}
# fetch_source PACKAGE: unpacks Debian's source package into $CACHE/src; prints its folder.
fetch_source() {
  local pkg=$1 dir
  dir=$(find "$CACHE/src/$pkg" -mindepth 1 -maxdepth 1 -type d 2>/dev/null | head -n1)
  if [ -z "$dir" ]; then
    rm -rf "$CACHE/src/$pkg"
    mkdir -p "$CACHE/src/$pkg"
    (cd "$CACHE/src/$pkg" && apt-get "${APT_OPTS[@]}" source -qq "$pkg" >/dev/null)
    dir=$(find "$CACHE/src/$pkg" -mindepth 1 -maxdepth 1 -type d | head -n1)
  fi
  echo "$dir"
}

# --- qtbase -----------------------------------------------------------------------------------
build_qt() {
  local src=$1 build=$CACHE/build/qtbase start
  start=$(date +%s)
  rm -rf "$CACHE/qt"
  # A build that was stopped goes on where it stopped.
  [ -f "$build/build.ninja" ] || rm -rf "$build"
  mkdir -p "$build"
  # Qt 6.4.2's Windows platform plugin names its OpenGL loader under "dynamicgl" alone, a feature
  # that stays on when OpenGL is off: it is named only where OpenGL is on too.
  sed -i 's/^#if QT_CONFIG(dynamicgl)$/#if QT_CONFIG(dynamicgl) \&\& QT_CONFIG(opengl)/' \
    "$src/src/plugins/platforms/windows/qwindowswindow.cpp"
  # Off: what the program does not use. Every library Qt bundles is built from the tarball, none
  # is looked up on the host; the repacked tarball has no wintab header (tablet events). Direct2D
  # stays on: the DirectWrite font engine that printing uses is built only with it.
  nice -n 19 cmake -S "$src" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON \
    -DCMAKE_INSTALL_PREFIX="$CACHE/qt" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
    -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_opengl=OFF \
    -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_tabletevent=OFF -DFEATURE_direct2d=ON \
    -DFEATURE_pkg_config=OFF \
    -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_png=OFF \
    -DFEATURE_system_jpeg=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_freetype=OFF \
    -DFEATURE_system_doubleconversion=OFF -DFEATURE_system_libb2=OFF \
    -DFEATURE_system_textmarkdownreader=OFF \
    -DFEATURE_printsupport=ON -DFEATURE_widgets=ON -DFEATURE_testlib=ON
  nice -n 19 cmake --build "$build" -j "$JOBS"
  nice -n 19 cmake --install "$build"
  for f in qwindows.dll qoffscreen.dll; do
    [ -f "$CACHE/qt/plugins/platforms/$f" ] || { echo "missing plugin $f" >&2; return 1; }
  done
  [ -f "$CACHE/qt/plugins/styles/qwindowsvistastyle.dll" ] || { echo "missing the windowsvista style" >&2; return 1; }
  rm -rf "$build"  # some 2 GB of objects that nothing reads again
  echo "qtbase built in $(elapsed "$start")"
}

# --- SQLite ---------------------------------------------------------------------------------------
build_sqlite() {
  local src=$1 build=$CACHE/build/sqlite out=$CACHE/sqlite
  rm -rf "$build" "$out"
  mkdir -p "$build" "$out"/{include,lib/pkgconfig}
  # The amalgamation is generated with the host's tools (tclsh), then compiled for Windows with
  # the options Debian's own library is built with that the program may notice.
  (cd "$build" && "$src/configure" --disable-tcl >/dev/null && nice -n 19 make -s sqlite3.c >/dev/null)
  local version
  version=$(sed -n 's/^#define SQLITE_VERSION[[:space:]]*"\(.*\)"/\1/p' "$build/sqlite3.h")
  nice -n 19 x86_64-w64-mingw32-gcc-posix -O2 -c "$build/sqlite3.c" -o "$build/sqlite3.o" \
    -DSQLITE_THREADSAFE=1 -DSQLITE_ENABLE_COLUMN_METADATA -DSQLITE_ENABLE_FTS3 -DSQLITE_ENABLE_FTS4 \
    -DSQLITE_ENABLE_FTS5 -DSQLITE_ENABLE_RTREE -DSQLITE_ENABLE_MATH_FUNCTIONS -DSQLITE_ENABLE_DBSTAT_VTAB \
    -DSQLITE_SECURE_DELETE -DSQLITE_MAX_SCHEMA_RETRY=25 -DSQLITE_MAX_VARIABLE_NUMBER=250000
  x86_64-w64-mingw32-ar rcs "$out/lib/libsqlite3.a" "$build/sqlite3.o"
  cp "$build/sqlite3.h" "$build/sqlite3ext.h" "$out/include/"
  cat > "$out/lib/pkgconfig/sqlite3.pc" <<EOF
prefix=$out
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: SQLite
Description: SQL database engine (MinGW-w64, static)
Version: $version
Libs: -L\${libdir} -lsqlite3
Cflags: -I\${includedir}
EOF
  echo "SQLite $version built"
}

# --- GoogleTest -------------------------------------------------------------------------------
build_gtest() {
  local build=$CACHE/build/googletest
  rm -rf "$build" "$CACHE/gtest"
  nice -n 19 cmake -S /usr/src/googletest -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF -DCMAKE_INSTALL_PREFIX="$CACHE/gtest" >/dev/null
  nice -n 19 cmake --build "$build" -j 1
  cmake --install "$build" >/dev/null
  echo "GoogleTest built"
}

# --- the cache ----------------------------------------------------------------------------------
# step NAME FUNCTION ARGS...: runs the function once, its output in logs/NAME.log.
step() {
  local name=$1; shift
  [ -f "$CACHE/stamps/$name" ] && return 0
  local start rc
  start=$(date +%s)
  # Not under "if": a function run there would go on past a failing command.
  set +e
  (set -e; "$@") > "$CACHE/logs/$name.log" 2>&1
  rc=$?
  set -e
  if [ $rc -eq 0 ]; then
    echo "$(elapsed "$start")" > "$CACHE/stamps/$name"
    log "$name: done in $(elapsed "$start")"
  else
    log "$name: failed after $(elapsed "$start"), see $CACHE/logs/$name.log"
    tail -n 30 "$CACHE/logs/$name.log" >&2
    return 1
  fi
}

run_start=$(date +%s)
install_packages
if [ ! -f "$CACHE/stamps/qtbase" ] || [ ! -f "$CACHE/stamps/sqlite" ] || [ ! -f "$CACHE/stamps/googletest" ]; then
  prepare_source_lists
fi

qt_pid=
if [ ! -f "$CACHE/stamps/qtbase" ]; then
  qt_src=$(fetch_source qt6-base)
  grep -q "^$QT_VERSION" <<<"$(dpkg-parsechangelog -l "$qt_src/debian/changelog" -S Version)" \
    || { log "Debian's qt6-base is not $QT_VERSION, the host Qt's version"; exit 1; }
  log "building qtbase in the background (log: $CACHE/logs/qtbase.log)"
  step qtbase build_qt "$qt_src" &
  qt_pid=$!
fi
status=0
if [ ! -f "$CACHE/stamps/sqlite" ]; then
  sqlite_src=$(fetch_source sqlite3)
  step sqlite build_sqlite "$sqlite_src" || status=1
fi
step googletest build_gtest || status=1
if [ -n "$qt_pid" ]; then
  wait "$qt_pid" || status=1
fi
[ $status -eq 0 ] || exit 1
log "toolchain ready in $CACHE ($(du -sh "$CACHE" | cut -f1)) after $(elapsed "$run_start")"
[ $deps_only -eq 1 ] && exit 0

# --- the program ------------------------------------------------------------------------------------
# The build-time generators (the glyph images, the help document) run on
# this machine: a native build of them in build-host/ comes first. The cross build goes to
# build-win/; its programs run under Wine with WINEPATH set as in build-win/wine-env.sh.
HOST_BUILD=$repo/build-host
WIN_BUILD=$repo/build-win
start=$(date +%s)
if [ ! -f "$HOST_BUILD/CMakeCache.txt" ]; then
  cmake -S . -B "$HOST_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DLX_BUILD_BENCH=OFF >/dev/null
fi
nice -n 19 cmake --build "$HOST_BUILD" -j "$JOBS" --target lx_make_glyphs lx_make_help lintrex-sim lintrex
log "host generators built in $(elapsed "$start")"

MINGW_RUNTIME=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")
WINEPATH_DIRS="$CACHE/qt/bin;$MINGW_RUNTIME;/usr/x86_64-w64-mingw32/lib"
start=$(date +%s)
mkdir -p "$WIN_BUILD"
cat > "$WIN_BUILD/wine-env.sh" <<ENV
# Sourced before running the Windows programs of this build under Wine.
export WINEPATH='$WINEPATH_DIRS'
export WINEDEBUG=-all
ENV
# CTest runs the test programs (and lists their tests) through Wine.
cat > "$WIN_BUILD/wine-run" <<'RUN'
#!/bin/sh
. "$(dirname "$0")/wine-env.sh"
exec /usr/lib/wine/wine64 "$@"
RUN
chmod +x "$WIN_BUILD/wine-run"
PKG_CONFIG_LIBDIR=$CACHE/sqlite/lib/pkgconfig cmake -S . -B "$WIN_BUILD" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release \
  -DLX_WIN_ROOTS="$CACHE/qt;$CACHE/sqlite;$CACHE/gtest" -DCMAKE_PREFIX_PATH="$CACHE/qt;$CACHE/gtest" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DLX_HOST_TOOLS="$HOST_BUILD/bin" -DLX_BUILD_BENCH=OFF -DLX_FUZZ=OFF \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$WIN_BUILD/wine-run" \
  -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST >/dev/null
nice -n 19 cmake --build "$WIN_BUILD" -j "$JOBS"
log "Windows build done in $(elapsed "$start"): $WIN_BUILD/bin"

# --- dist/: the folder a technician gets, as a zip and as an installer --------------------------------
# The programs, the user manual, and every DLL they load from Qt and the MinGW runtime (found by
# following the import tables), with the platform and style plugins Qt loads by name.
VERSION=$(sed -nE 's/^project\(LintrexReporter VERSION ([0-9.]+).*/\1/p' CMakeLists.txt)
DIST=$repo/dist
STAGE=$DIST/LintrexReporter-$VERSION-win64
rm -rf "$DIST"
mkdir -p "$STAGE/platforms" "$STAGE/styles"
cp "$WIN_BUILD/bin/LXReporter.exe" "$WIN_BUILD/bin/lintrex.exe" "$WIN_BUILD/bin/LXReporter.pdf" "$STAGE/"
cp "$CACHE/qt/plugins/platforms/qwindows.dll" "$STAGE/platforms/"
cp "$CACHE/qt/plugins/styles/qwindowsvistastyle.dll" "$STAGE/styles/"
dll_dirs=("$CACHE/qt/bin" "$MINGW_RUNTIME" /usr/x86_64-w64-mingw32/lib)
# bundle FILE: copies the DLLs FILE imports that are not the system's, and theirs in turn.
bundle() {
  local dll dir
  for dll in $(x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^\s*DLL Name: //p'); do
    [ -e "$STAGE/$dll" ] && continue
    for dir in "${dll_dirs[@]}"; do
      if [ -f "$dir/$dll" ]; then
        cp "$dir/$dll" "$STAGE/"
        bundle "$STAGE/$dll"
        break
      fi
    done
  done
}
for f in "$STAGE"/*.exe "$STAGE"/platforms/*.dll "$STAGE"/styles/*.dll; do bundle "$f"; done
x86_64-w64-mingw32-strip --strip-unneeded "$STAGE"/*.exe "$STAGE"/*.dll "$STAGE"/*/*.dll
(cd "$DIST" && cmake -E tar cf "LintrexReporter-$VERSION-win64.zip" --format=zip "$(basename "$STAGE")")
makensis -V2 -DVERSION="$VERSION" -DSTAGE="$STAGE" \
  -DOUTFILE="$DIST/LintrexReporter-$VERSION-win64-setup.exe" packaging/LintrexReporter.nsi >&2
log "dist/: $(cd "$DIST" && ls -1 ./*.zip ./*.exe | tr '\n' ' ')"
log "whole run: $(elapsed "$run_start")"
