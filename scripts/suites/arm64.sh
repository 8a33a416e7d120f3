#!/usr/bin/env bash
# The Linux arm64 suite: cross-builds korro and the unit tests with Debian's
# g++-aarch64-linux-gnu (the arm64 preset, in build-arm64) and runs them, with
# the end-to-end tests that need neither a terminal nor sshd, under qemu-user
# (through qemu-aarch64 itself, no binfmt_misc needed).
set -euo pipefail
cd "$(dirname "$0")/../.."

cmake --workflow --preset arm64
