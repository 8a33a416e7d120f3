#!/usr/bin/env bash
# The Windows suite: cross-builds korro.exe with mingw-w64 (the windows preset,
# in build-windows) and runs the unit tests and the end-to-end tests under wine,
# in a throw-away wine prefix inside the build directory.
set -euo pipefail
cd "$(dirname "$0")/../.."

cmake --preset windows
build=$PWD/build-windows
prefix=$build/wineprefix

# The prefix exists before the build, whose test discovery already runs
# korro_unit.exe under wine; its server is stopped however the run ends.
scripts/wine-run.sh --prefix "$prefix" --prepare
trap 'scripts/wine-run.sh --prefix "$prefix" --stop' EXIT

cmake --build --preset windows
# wine can fail to start a program at all (no output, well under a second):
# scripts/wine-run.sh removes the usual cause, address-space randomisation,
# where the kernel lets it. A test that fails is still run once more, so that
# such a start cannot turn the suite red where it does not; a real fault fails
# both times.
ctest --preset windows --repeat until-pass:2
