#!/usr/bin/env bash
# The Linux arm64 build under qemu-user (see scripts/test-arm64.sh).
set -euo pipefail
exec "$(dirname "$0")/../test-arm64.sh" "${ARM64_BUILD_DIR:-build-arm64}"
