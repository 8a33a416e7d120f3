#!/usr/bin/env bash
# The whole Linux test suite on a build with AddressSanitizer (leaks included)
# and UndefinedBehaviorSanitizer. Any report fails the test that triggered it.
set -euo pipefail
cd "$(dirname "$0")/../.."

build=${SANITIZE_BUILD_DIR:-build-asan}
export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

cmake -S . -B "$build" -G Ninja -DKORRO_WERROR=ON -DKORRO_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build"
ctest --test-dir "$build" --output-on-failure -j2
