#!/usr/bin/env bash
# The whole Linux test suite on a build with AddressSanitizer (leaks included)
# and UndefinedBehaviorSanitizer (the sanitize preset, in build-asan). Any report fails the test that triggered it.
set -euo pipefail
cd "$(dirname "$0")/../.."

# A report ends the program with status 86, which no test can take for korro's
# own failure status 1.
export ASAN_OPTIONS=exitcode=86:detect_leaks=1:halt_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1
export UBSAN_OPTIONS=exitcode=86:halt_on_error=1:print_stacktrace=1

cmake --workflow --preset sanitize
