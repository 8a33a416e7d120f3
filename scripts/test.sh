#!/usr/bin/env bash
# The test suite: installs what it needs (when missing, as root), then runs the
# suites named on the command line, or all of them when none is named.
#
#   bash scripts/test.sh [SUITE...]
#
# The suites are the files of scripts/suites/ (arm64, bench, fuzz, package,
# posix_spawn, sanitize, windows) and linux, the Linux build with warnings as
# errors and every test. With none named every suite runs, linux last, so that
# its CTest summary closes the output.
set -euo pipefail
cd "$(dirname "$0")/.."

suites=("$@")
if ((${#suites[@]} == 0)); then
  for file in scripts/suites/*.sh; do
    name=${file#scripts/suites/}
    suites+=("${name%.sh}")
  done
  suites+=(linux)
fi
for suite in "${suites[@]}"; do
  if [[ $suite != linux && ! -e scripts/suites/$suite.sh ]]; then
    echo "test.sh: no suite named $suite (see scripts/suites/)" >&2
    exit 2
  fi
done

scripts/install-test-deps.sh

for suite in "${suites[@]}"; do
  echo "== $suite"
  if [[ $suite == linux ]]; then
    cmake --workflow --preset linux
  else
    bash "scripts/suites/$suite.sh"
  fi
done
