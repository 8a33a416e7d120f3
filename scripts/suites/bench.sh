#!/usr/bin/env bash
# The benchmark in its short mode: builds, runs every measurement a few times
# and prints the table. It fails only when the benchmark itself breaks; the
# figures are never checked, shared machines are too noisy for that.
set -euo pipefail
cd "$(dirname "$0")/../.."

bench/run.sh --quick
