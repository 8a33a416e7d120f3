#!/usr/bin/env bash
# Failures of the command line: the error line on standard error, followed by
# the pointer line (unknown command) or the chosen command's usage and a blank
# line; the bare message once more on standard output; exit status 1.
# labels: qemu
# shellcheck source=SCRIPTDIR/lib.sh
source "$(dirname "$0")/lib.sh"
# shellcheck source=SCRIPTDIR/texts.sh
source "$(dirname "$0")/texts.sh"

# Name of the routine that opens the boolean conversion error.
BOOL_PARSER=${BOOL_PARSER:-parseBool}

# unknown_command WORD SUGGESTIONS ARG...: the search rejects WORD; SUGGESTIONS
# are the suggested names, one a line (empty: no suggestion block).
unknown_command() {
  local word=$1 suggested=$2 message block=
  shift 2
  begin_case "unknown command: korro $(printf '%q ' "$@")"
  if [[ -n $suggested ]]; then
    # shellcheck disable=SC2086 # one name a word
    block=$'\n\nDid you mean this?\n'$(printf '\t%s\n' $suggested)$'\n'
  fi
  message="unknown command \"$word\" for \"korro\"$block"
  run "$@"
  expect_status 1
  expect_stderr "Error: $message${NL}Run 'korro --help' for usage.$NL"
  expect_stdout "$message$NL"
  expect_no_ssh
}

unknown_command shel shell shel
unknown_command Build 'build rebuild' Build
unknown_command bulid build bulid
unknown_command add add-member add
unknown_command c completion c
unknown_command hlp '' hlp
unknown_command HELP shell HELP
unknown_command hel shell hel
unknown_command completions completion completions
unknown_command x '' x
unknown_command foo '' foo --bogus
unknown_command bar '' -x foo bar
unknown_command deploy '' deploy acme/web
unknown_command __completeNoDes '' __completeNoDes
# The word is quoted: escapes for what the terminal must not interpret,
# printable non-ASCII text kept as it is.
unknown_command 'a\tb' '' $'a\tb'
unknown_command '\x1b[2J' '' $'\e[2J'
unknown_command 'a\"b\\c' '' 'a"b\c'
unknown_command 'héllo' '' héllo
# A Windows command line is UTF-16: bytes that are not UTF-8 cannot reach korro.exe.
is_windows || unknown_command '\xff' '' $'\xff'
# What counts as printable: letters, marks, numbers, punctuation, symbols and
# the plain blank; everything else, and bytes that are not UTF-8, is escaped.
unknown_command '\u00a0' '' $'\u00a0'
unknown_command '\u200b' '' $'\u200b'
unknown_command '\u2028' '' $'\u2028'
unknown_command '\ue000' '' $'\ue000'
unknown_command '\U000e0001' '' $'\U000e0001'
unknown_command '😀ǅ' '' '😀ǅ'
unknown_command $'x\u0301' '' $'x\u0301'
is_windows || unknown_command '\xed\xa0\x80' '' $'\xed\xa0\x80'
is_windows || unknown_command '\xc0\x80' '' $'\xc0\x80'
is_windows || unknown_command 'a\xe2\x82' '' $'a\xe2\x82'

# The complete transcript, checked line by line as a user sees it.
begin_case "transcript: korro shel"
run shel
expect_status 1
expect_stderr <<'EOF'
Error: unknown command "shel" for "korro"

Did you mean this?
	shell

Run 'korro --help' for usage.
EOF
expect_stdout <<'EOF'
unknown command "shel" for "korro"

Did you mean this?
	shell

EOF

begin_case "transcript: korro build --verbose"
run build --verbose
expect_status 1
# The usage ends in its own line feed, so the line after it is korro's blank line.
expect_stderr <<EOF
Error: unknown flag: --verbose
$BUILD_USAGE
EOF
expect_stdout <<'EOF'
unknown flag: --verbose
EOF
expect_no_ssh

begin_case "transcript: korro add-member acme"
run add-member acme
expect_status 1
expect_stderr <<EOF
Error: accepts 2 arg(s), received 1
$ADD_MEMBER_USAGE
EOF
expect_stdout <<'EOF'
accepts 2 arg(s), received 1
EOF
expect_no_ssh

# usage_failure MESSAGE USAGE ARG...: a failed command run.
usage_failure() {
  local message=$1 usage=$2
  shift 2
  begin_case "fails: korro $(printf '%q ' "$@")"
  run "$@"
  expect_failure_with_usage "$message" "$usage"
  expect_no_ssh
}

invalid_bool() {
  printf 'invalid argument "%s" for "-h, --help" flag: %s: parsing "%s": invalid syntax' \
    "$1" "$BOOL_PARSER" "$1"
}

usage_failure 'unknown flag: --bogus' "$BUILD_USAGE" build -h --bogus
usage_failure 'unknown flag: --foo' "$BUILD_USAGE" build --foo=bar
usage_failure 'unknown flag: --version' "$ROOT_USAGE" --version
# A flag word before the command takes the following word during the search.
usage_failure 'unknown flag: --verbose' "$SHELL_USAGE" --verbose x shell
usage_failure 'unknown flag: --verbose' "$ROOT_USAGE" --verbose shell
usage_failure 'unknown flag: --x' "$ADD_MEMBER_USAGE" add-member a b --x
usage_failure "unknown shorthand flag: 'x' in -x" "$ROOT_USAGE" -x
usage_failure "unknown shorthand flag: 'x' in -x" "$BUILD_USAGE" build -hx
usage_failure "unknown shorthand flag: 'x' in -xh" "$BUILD_USAGE" build -xh
usage_failure "unknown shorthand flag: '=' in -=" "$BUILD_USAGE" build -h=
usage_failure "unknown shorthand flag: '=' in -=" "$BUILD_USAGE" -h= build
usage_failure "unknown shorthand flag: 'x' in -x" "$BUILD_USAGE" -hx build
usage_failure 'bad flag syntax: ---' "$ROOT_USAGE" --- build
usage_failure "unknown shorthand flag: 'é' in -é" "$REBUILD_USAGE" rebuild -é
usage_failure 'bad flag syntax: ---x' "$BUILD_USAGE" build ---x
usage_failure 'bad flag syntax: --=x' "$BUILD_USAGE" build --=x
usage_failure "$(invalid_bool maybe)" "$BUILD_USAGE" build --help=maybe
usage_failure "$(invalid_bool '')" "$BUILD_USAGE" build --help=
usage_failure "$(invalid_bool tRUE)" "$BUILD_USAGE" build -h=tRUE
usage_failure "$(invalid_bool yes)" "$ROOT_USAGE" --help=yes
usage_failure \
  "invalid argument \"a\\nb\" for \"-h, --help\" flag: $BOOL_PARSER: parsing \"a\\nb\": invalid syntax" \
  "$BUILD_USAGE" build "--help=a${NL}b"
usage_failure 'accepts 2 arg(s), received 0' "$ADD_MEMBER_USAGE" add-member
usage_failure 'accepts 2 arg(s), received 3' "$ADD_MEMBER_USAGE" add-member a b c
usage_failure 'accepts 2 arg(s), received 3' "$ADD_MEMBER_USAGE" add-member a -- b -c
usage_failure 'unknown command "extra" for "korro completion bash"' "$BASH_USAGE" \
  completion bash extra
usage_failure 'unknown command "x" for "korro completion zsh"' "$ZSH_USAGE" \
  completion zsh --no-descriptions x
usage_failure 'unknown flag: --no-descriptions' "$COMPLETION_USAGE" completion --no-descriptions

finish
