#!/usr/bin/env bash
# The whole test suite: installs what it needs (when missing, as root), builds
# korro with warnings as errors and runs every test. Ends with CTest's summary.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-test-deps.sh

# Optional suites (Windows under wine, sanitizers, fuzzing, benchmarks, packaging)
# run first, so that the Linux suite's summary closes the output.
for suite in scripts/suites/*.sh; do
  [[ -e $suite ]] || continue
  echo "== ${suite#scripts/suites/}"
  bash "$suite"
done

echo "== Linux build and tests"
cmake --preset linux
cmake --build --preset linux
ctest --preset linux
