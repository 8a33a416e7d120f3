#!/usr/bin/env bash
# Hostile input: Empty words in every position: reported or passed on as empty arguments.
# shellcheck source=SCRIPTDIR/hostile.sh
source "$(dirname "$0")/hostile.sh"

first_word_baseline

# Rows: words (as %q text) | status | standard output | ssh's arguments (%q text,
# "-" for no ssh run).
EMPTY_TABLE=(
  "''" 0 "$ROOT_HELP" -
  "'' '' ''" 0 "$ROOT_HELP" -
  "-- ''" 0 "$ROOT_HELP" -
  "'' build ''" 0 '' "$DEST build ''"
  "build ''" 0 '' "$DEST build ''"
  "build '' ''" 0 '' "$DEST build ''"
  "build -- ''" 0 '' "$DEST build ''"
  "shell '' '' ''" 0 '' "-t $DEST shell ''"
  "add-member '' ''" 0 '' "$DEST add-member '' ''"
  "completion ''" 0 "$COMPLETION_HELP" -
  "completion bash ''" 1 "unknown command \"\" for \"korro completion bash\"$NL" -
  "__complete ''" 0 "$FIRST_WORD_ANSWER$NL" -
  "__complete '' ''" 0 ":0$NL" -
  "__complete build '' ''" 0 ":0$NL" -
  "__complete completion '' ''" 0 ":4$NL" -
  "__completeNoDesc '' '' '' ''" 0 ":0$NL" -
)
words=() ssh_words=()
for ((i = 0; i < ${#EMPTY_TABLE[@]}; i += 4)); do
  eval "words=(${EMPTY_TABLE[i]})"
  begin_case "empty words: korro ${EMPTY_TABLE[i]}"
  run "${words[@]}"
  expect_status "${EMPTY_TABLE[i + 1]}"
  expect_stdout "${EMPTY_TABLE[i + 2]}"
  if [[ ${EMPTY_TABLE[i + 3]} == - ]]; then
    expect_no_ssh
  else
    eval "ssh_words=(${EMPTY_TABLE[i + 3]})"
    expect_ssh_args "${ssh_words[@]}"
  fi
done

finish
