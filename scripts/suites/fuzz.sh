#!/usr/bin/env bash
# A short fixed-length fuzz session: builds the libFuzzer targets under fuzz/
# with clang, AddressSanitizer and UndefinedBehaviorSanitizer, and runs each
# for a fixed time from its seed corpus. Any crash, sanitizer report or broken
# invariant fails the suite and leaves the input in $build/artifacts/.
#
# FUZZ_SECONDS overrides the time per target (seconds); FUZZ_TARGETS limits the
# run to some targets (names without _fuzz). docs/fuzzing.md explains a long run.
set -euo pipefail
cd "$(dirname "$0")/../.."

build="build-fuzz"
export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

cmake --preset fuzz
cmake --build --preset fuzz

# About two minutes in all; the root run gets the most, it covers the most.
declare -A seconds=([root]=70 [project_url]=25 [win_cmdline]=25)
targets=${FUZZ_TARGETS:-$(cd fuzz && ls ./*_fuzz.cpp | sed 's|^\./||; s|_fuzz\.cpp$||')}
mkdir -p "$build/artifacts"
for target in $targets; do
  corpus=$build/corpus/$target
  mkdir -p "$corpus"
  options=(-max_total_time="${FUZZ_SECONDS:-${seconds[$target]:-25}}" -print_final_stats=1
    -artifact_prefix="$build/artifacts/$target-" -timeout=10 -rss_limit_mb=2048)
  [[ -e fuzz/$target.dict ]] && options+=(-dict="fuzz/$target.dict")
  echo "== fuzz $target (${options[0]#-})"
  # New inputs go to the build's corpus; the tree's seeds are only read.
  "$build/fuzz/${target}_fuzz" "${options[@]}" "$corpus" "fuzz/corpus/$target" 2>&1 |
    grep -E '^(#[0-9]+[[:space:]]+DONE|stat::number_of_executed_units|==[0-9]+==|SUMMARY|invariant violated|Test unit written|INFO: Running with entropic|Done )' || true
  test "${PIPESTATUS[0]}" -eq 0
done
