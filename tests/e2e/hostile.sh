# shellcheck shell=bash
# Shared set-up of the hostile-input tests (tests/e2e/hostile_*.test.sh): the
# texts, the Windows skip, and the crash check. Each test sources this file.
# Nothing may crash, hang, leave a child behind or write a file.
# shellcheck disable=SC2034 # texts for the test files
# shellcheck source=SCRIPTDIR/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
# shellcheck source=SCRIPTDIR/texts.sh
source "$(dirname "${BASH_SOURCE[0]}")/texts.sh"

DEST=git@$HOST

if is_windows; then
  begin_case "hostile input"
  skip_case "POSIX argument vectors, signals and descriptors"
  finish
  exit
fi

# A sanitizer report or a crash must never pass as an expected failure.
expect_no_crash() {
  if grep -qE 'Sanitizer|runtime error:|Segmentation fault|core dumped' "$ERR"; then
    fail "crash or sanitizer report:"
    head -20 "$ERR" | sed 's/^/    /' >&2
  fi
}


# The answer to the first word, with descriptions, as a fresh run gives it:
# sets FIRST_WORD_ANSWER, which odd words elsewhere on the line must not change.
first_word_baseline() {
  begin_case "baseline: completion of the first word"
  run __complete ''
  FIRST_WORD_ANSWER=$(cat "$OUT")
  expect_status 0
}
