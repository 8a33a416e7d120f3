#!/usr/bin/env bash
# Help output: every way of asking for help prints the whole text on standard
# output, nothing on standard error, and exits 0.
# labels: qemu
# shellcheck disable=SC2016 # backquotes are part of the expected texts
# shellcheck source=SCRIPTDIR/lib.sh
source "$(dirname "$0")/lib.sh"
# shellcheck source=SCRIPTDIR/texts.sh
source "$(dirname "$0")/texts.sh"

# help_case TEXT WORD...: korro WORD... prints TEXT as help.
help_case() {
  local text=$1
  shift
  begin_case "help: korro $*"
  run "$@"
  expect_status 0
  expect_stdout "$text"
  expect_stderr ''
  expect_no_ssh
}

help_case "$ROOT_HELP"
help_case "$ROOT_HELP" -h
help_case "$ROOT_HELP" --help
help_case "$ROOT_HELP" help
help_case "$ROOT_HELP" help ''
help_case "$ROOT_HELP" -h build
help_case "$ROOT_HELP" --help build
help_case "$ROOT_HELP" -- build

help_case "$BUILD_HELP" build -h
help_case "$BUILD_HELP" build --help
help_case "$BUILD_HELP" help build
help_case "$BUILD_HELP" --help=true build
help_case "$BUILD_HELP" -h=1 build
help_case "$BUILD_HELP" build -h=T
help_case "$BUILD_HELP" build --help=TRUE
help_case "$BUILD_HELP" build --help=True
help_case "$BUILD_HELP" build --help=t
help_case "$BUILD_HELP" build --help=false --help
help_case "$BUILD_HELP" build acme/web main -h
help_case "$BUILD_HELP" help build extra words
help_case "$BUILD_HELP" help -- build
help_case "$BUILD_HELP" build -hh
help_case "$REBUILD_HELP" help rebuild
help_case "$SHELL_HELP" shell --help

help_case "$ADD_MEMBER_HELP" help add-member
help_case "$ADD_MEMBER_HELP" add-member --help
help_case "$ADD_MEMBER_HELP" add-member -h
help_case "$ADD_MEMBER_HELP" add-member acme -h
help_case "$ADD_MEMBER_HELP" add-member a b c -h

help_case "$HELP_HELP" help help
help_case "$HELP_HELP" help build --help
help_case "$HELP_HELP" help -h

help_case "$COMPLETION_HELP" completion
help_case "$COMPLETION_HELP" completion foo
help_case "$COMPLETION_HELP" completion tcsh
help_case "$COMPLETION_HELP" completion -h
help_case "$COMPLETION_HELP" help completion
help_case "$COMPLETION_HELP" help completion anything

help_case "$BASH_HELP" help completion bash
help_case "$BASH_HELP" completion bash --help
help_case "$BASH_HELP" help completion bash extra
help_case "$ZSH_HELP" help completion zsh
help_case "$ZSH_HELP" completion zsh -h
help_case "$FISH_HELP" help completion fish
help_case "$POWERSHELL_HELP" help completion powershell
help_case "$POWERSHELL_HELP" completion powershell --no-descriptions -h

# A topic that names no command: the message and the root's usage (without a
# Flags section) go to standard error, and the run still succeeds.
# topic_case SHOWN WORD...: korro help WORD... rejects the topic printed as SHOWN.
topic_case() {
  local shown=$1
  shift
  begin_case "unknown help topic: korro help $(printf '%q ' "$@")"
  run help "$@"
  expect_status 0
  expect_stdout ''
  expect_stderr "Unknown help topic $shown$NL$ROOT_USAGE_NO_FLAGS"
}

topic_case '[`deploy`]' deploy
topic_case '[`deploy` `status`]' deploy status
topic_case '[`__complete`]' __complete
topic_case '[`Build`]' Build
topic_case '[`a b`]' 'a b'
topic_case "[\`a${TAB}b\`]" "a${TAB}b"
topic_case '[`héllo`]' héllo
# Words that cannot sit inside backquotes are written the way %q writes them.
topic_case '["a`b"]' 'a`b'
topic_case '["a\nb"]' $'a\nb'
topic_case '["\x1b[31m"]' $'\e[31m'
topic_case '["\x7f"]' $'\x7f'
topic_case '["\ufeffx"]' $'\ufeffx'
is_windows || topic_case '["\xff"]' $'\xff'  # not UTF-8: no way onto a Windows command line
topic_case '[`deploy` "x\"`"]' deploy 'x"`'

# A flag error on the help command's own words is an ordinary failure.
begin_case "help with an unknown flag fails with the help command's usage"
run help --bogus
expect_failure_with_usage 'unknown flag: --bogus' "$HELP_USAGE"

finish
