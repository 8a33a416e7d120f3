#!/usr/bin/env bash
# The test suite: installs what the suites named on the command line need (when
# missing, as root), then runs them; with none named, every suite.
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
# Checks the names too.
scripts/install-test-deps.sh "${suites[@]}"

for suite in "${suites[@]}"; do
  echo "== $suite"
  if [[ $suite == linux ]]; then
    cmake --workflow --preset linux
  else
    bash "scripts/suites/$suite.sh"
  fi
done
