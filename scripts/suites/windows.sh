#!/usr/bin/env bash
# The Windows build under wine (see scripts/test-windows.sh).
set -euo pipefail
exec "$(dirname "$0")/../test-windows.sh" "${WINDOWS_BUILD_DIR:-build-windows}"
