#!/usr/bin/env bash
# The Linux arm64 suite: cross-builds korro and the unit tests with Debian's
# g++-aarch64-linux-gnu and runs them, with the end-to-end tests that need
# neither a terminal nor sshd, under qemu-user (through qemu-aarch64 itself, no
# binfmt_misc needed). Usage: scripts/test-arm64.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build-arm64}
cmake --preset arm64 -B "$build"
cmake --build "$build"
ctest --preset arm64 --test-dir "$build"
