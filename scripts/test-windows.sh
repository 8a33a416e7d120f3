#!/usr/bin/env bash
# The Windows suite: cross-builds korro.exe with mingw-w64 and runs the unit
# tests and the end-to-end tests under wine, in a throw-away wine prefix inside
# the build directory. Usage: scripts/test-windows.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build-windows}
cmake --preset windows -B "$build"
build=$(cd "$build" && pwd)
prefix=$build/wineprefix

# The prefix exists before the build, whose test discovery already runs
# korro_unit.exe under wine; its server is stopped however the run ends.
scripts/wine-run.sh --prefix "$prefix" --prepare
trap 'scripts/wine-run.sh --prefix "$prefix" --stop' EXIT

cmake --build "$build"
# wine occasionally fails to start a program at all (no output, well under a
# second); a test that fails is run once more so that such a start cannot turn
# the suite red. A real fault fails both times.
ctest --preset windows --test-dir "$build" --repeat until-pass:2
