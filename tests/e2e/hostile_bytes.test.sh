#!/usr/bin/env bash
# Hostile input: Bytes a terminal acts on and bytes that are no UTF-8, in every position of a
# command line: quoted in every message, never passed through raw.
# seconds: 13
# shellcheck source=SCRIPTDIR/hostile.sh
source "$(dirname "$0")/hostile.sh"

# Rows: the word | its %q form | %q of its first character | its form in a
# help-topic list (backquotes where they can hold it).
HOSTILE=(
  $'\xff' '"\xff"' "'\\ufffd'" '["\xff"]'
  $'\e[31mred' '"\x1b[31mred"' "'\\x1b'" '["\x1b[31mred"]'
  $'\e]0;owned\a' '"\x1b]0;owned\a"' "'\\x1b'" '["\x1b]0;owned\a"]'
  $'\u009b2J' '"\u009b2J"' "'\\u009b'" '["\u009b2J"]'
  $'\x9b2J' '"\x9b2J"' "'\\ufffd'" '["\x9b2J"]'
  $'ok\xc3' '"ok\xc3"' "'o'" '["ok\xc3"]'
  $'\xed\xa0\x80' '"\xed\xa0\x80"' "'\\ufffd'" '["\xed\xa0\x80"]'
  $'\xc0\xaf' '"\xc0\xaf"' "'\\ufffd'" '["\xc0\xaf"]'
  $'\r' '"\r"' "'\\r'" '["\r"]'
  $'a\nb' '"a\nb"' "'a'" '["a\nb"]'
  $'\x7f' '"\x7f"' "'\\x7f'" '["\x7f"]'
  $'\u202e' '"\u202e"' "'\\u202e'" $'[`\u202e`]'
)

first_word_baseline

for ((i = 0; i < ${#HOSTILE[@]}; i += 4)); do
  w=${HOSTILE[i]} q=${HOSTILE[i + 1]} r=${HOSTILE[i + 2]} topic=${HOSTILE[i + 3]}
  label=$(printf '%q' "$w")

  begin_case "hostile word $label as a command, flag value, flag name and argument"
  message="unknown command $q for \"korro\""
  run "$w"
  expect_status 1
  expect_stderr "Error: $message${NL}Run 'korro --help' for usage.$NL"
  expect_stdout "$message$NL"
  run build --help="$w"
  expect_failure_with_usage \
    "invalid argument $q for \"-h, --help\" flag: parseBool: parsing $q: invalid syntax" "$BUILD_USAGE"
  # The flag's own text after "-" and "--" is shown as typed (%s).
  run build "-$w"
  expect_failure_with_usage "unknown shorthand flag: $r in -$w" "$BUILD_USAGE"
  run build "--$w"
  expect_failure_with_usage "unknown flag: --$w" "$BUILD_USAGE"
  run completion bash "$w"
  expect_failure_with_usage "unknown command $q for \"korro completion bash\"" "$BASH_USAGE"
  run help "$w"
  expect_status 0
  expect_stdout ''
  expect_stderr "Unknown help topic $topic$NL$ROOT_USAGE_NO_FLAGS"
  expect_no_ssh

  begin_case "hostile word $label reaches ssh unchanged"
  run add-member "$w" "$w"
  expect_silent_success
  expect_ssh_args "$DEST" add-member "$w" "$w"
  : >"$RECORD_PATH"
  run shell "$w" "$w"
  expect_silent_success
  expect_ssh_args -t "$DEST" shell "$w" "$w"

  begin_case "hostile word $label in completion requests"
  run __complete "$w"
  expect_status 0
  expect_stdout ":4$NL"
  run __complete "$w" ''
  expect_status 0
  expect_stdout ":0$NL"
  expect_stderr "[Debug] [Error] unable to find a command for arguments: [$w]$NL$(
    )Completion ended with directive: ShellCompDirectiveDefault$NL"
  run __complete build "--$w="
  expect_status 0
  expect_stdout ":0$NL"
  expect_stderr "[Debug] [Error] Subcommand 'build' does not support flag '$w'$NL$(
    )Completion ended with directive: ShellCompDirectiveDefault$NL"
  KORRO_COMPLETION_DESCRIPTIONS=$w run __complete ''
  expect_status 0
  expect_stdout "$FIRST_WORD_ANSWER$NL"
  expect_no_ssh

  begin_case "hostile word $label inside a remote URL"
  if needs_real_git; then
    "$REAL_GIT" init -q "$RUN_DIR"
    "$REAL_GIT" -C "$RUN_DIR" config remote.korro.url "git@$HOST:acme/${w}x"
    run rebuild
    expect_silent_success
    expect_ssh_args "$DEST" rebuild "acme/${w}x"
  fi
done

finish
