#!/usr/bin/env bash
# Completion requests: `korro __complete WORD... PARTIAL` answers with one
# candidate a line ("value<TAB>description" or the value alone), then the
# directive line ":N" on standard output, and "Completion ended with directive:
# NAMES" on standard error (after a "[Debug] [Error] ..." line when the
# computation failed). The exit status is 0.
#
# The table below is the protocol the completion scripts rely on:
#   req [VAR=VALUE...] WORD...      one request (the words after "korro")
#   offers N [CANDIDATE...]         its answer: these candidates, directive N
#   fails_with TEXT                 an error line, no candidates, directive 0
# labels: qemu
# seconds: 13
# shellcheck source=SCRIPTDIR/lib.sh
source "$(dirname "$0")/lib.sh"
# shellcheck source=SCRIPTDIR/texts.sh
source "$(dirname "$0")/texts.sh"

directive_names() {
  case $1 in
    0) echo ShellCompDirectiveDefault ;;
    4) echo ShellCompDirectiveNoFileComp ;;
    *) echo "unexpected directive $1 in the table" >&2 ;;
  esac
}

req() {
  local -a assignments=()
  while [[ $# -gt 0 && $1 =~ ^[A-Za-z_][A-Za-z_0-9]*= ]]; do
    assignments+=("$1")
    shift
  done
  begin_case "request: ${assignments[*]:+${assignments[*]} }korro $(printf '%q ' "$@")"
  local assignment
  for assignment in "${assignments[@]}"; do
    local -x "$assignment"
  done
  run "$@"
}

offers() {
  local directive=$1
  shift
  expect_status 0
  expect_stdout "$(printf '%s\n' "$@" ":$directive")$NL"
  expect_stderr "Completion ended with directive: $(directive_names "$directive")$NL"
}

fails_with() {
  expect_status 0
  expect_stdout ":0$NL"
  expect_stderr "[Debug] [Error] $1${NL}Completion ended with directive: ShellCompDirectiveDefault$NL"
}

T=$TAB

# --- command names --------------------------------------------------------------
req __complete ''
offers 4 "${ROOT_DESC[@]}"
req __completeNoDesc ''
offers 4 "${ROOT_NAMES[@]}"
req __complete re
offers 4 "rebuild${T}Full rebuild with fresh container"
req __complete x
offers 4
req __complete _
offers 4
req __complete Bu
offers 4
req __complete completion ''
offers 4 "${SHELL_DESC[@]}"
req __complete completion p
offers 4 "powershell${T}Generate the autocompletion script for powershell"
req __complete completion bash ''
offers 4
req __complete completion bash extra ''
offers 4

# --- descriptions on and off ------------------------------------------------------
for value in false 0 f F FALSE False; do
  req "KORRO_COMPLETION_DESCRIPTIONS=$value" __complete ''
  offers 4 "${ROOT_NAMES[@]}"
done
for value in true 1 yes no '' ' false'; do
  req "KORRO_COMPLETION_DESCRIPTIONS=$value" __complete ''
  offers 4 "${ROOT_DESC[@]}"
done
req KORRO_COMPLETION_DESCRIPTIONS=true __completeNoDesc ''
offers 4 "${ROOT_NAMES[@]}"
req __completeNoDesc build -
offers 4 --help -h
req KORRO_ACTIVE_HELP=0 __complete ''
offers 4 "${ROOT_DESC[@]}"

# --- positional words of the service commands: the shell falls back to files -------
req __complete build ''
offers 0
req __complete rebuild acme/web ''
offers 0
req __complete shell acme/web ma
offers 0
req __complete add-member ''
offers 0
req __complete add-member acme ''
offers 0
req __complete build a b c ''
offers 0
req __complete build -- ''
offers 0
req __complete build -- -
offers 0
req __complete build -- --foo=
offers 0
req __complete '' ''
offers 0
# After "--" nothing is a flag, so the root's command names are offered again.
req __complete -- ''
offers 4 "${ROOT_DESC[@]}"
req __complete completion bash -- ''
offers 4

# --- flag names -------------------------------------------------------------------
req __complete build -
offers 4 "--help${T}help for build" "-h${T}help for build"
req __complete build --
offers 4 "--help${T}help for build"
req __complete add-member acme --he
offers 4 "--help${T}help for add-member"
req __complete build -h
offers 4 "-h${T}help for build"
req __complete build --x
offers 4
req __complete completion zsh -
offers 4 "--help${T}help for zsh" "-h${T}help for zsh" \
  "--no-descriptions${T}disable completion descriptions"
req __complete completion zsh --no-descriptions -
offers 4 "--help${T}help for zsh" "-h${T}help for zsh"
req __complete completion fish --no
offers 4 "--no-descriptions${T}disable completion descriptions"
req __complete completion -
offers 4 "--help${T}help for completion" "-h${T}help for completion"
req __complete help -
offers 4 "--help${T}help for help" "-h${T}help for help"
# The request reads no flags of its own: these complete the root's flags.
req __complete --help
offers 4 "--help${T}help for korro"
req __complete -h
offers 4 "-h${T}help for korro"

# --- the help flag on the line ends completion ------------------------------------------
req __complete build -h ''
offers 4
req __complete build --help=false ''
offers 4
req __complete -h build ''
offers 4
req __complete completion bash --help -
offers 4
req __complete build --help=false -
offers 4

# --- flag values ------------------------------------------------------------------
req __complete completion bash --no-descriptions ''
offers 4
req __complete completion bash --no-descriptions=false ''
offers 4
req __complete completion bash --no-descriptions=
offers 0
req __complete build --help=
offers 0
req __complete build -h=
offers 0
# A lone "-" is a positional word, not a flag awaiting its value.
req __complete completion - ''
offers 4

# --- the help command's own completion -----------------------------------------------
req __complete help ''
offers 4 "${ROOT_DESC[@]}"
req __complete help b
offers 4 "build${T}Re-run build script in existing container"
req __complete help completion ''
offers 4 "${SHELL_DESC[@]}"
req __complete help completion z
offers 4 "zsh${T}Generate the autocompletion script for zsh"
req __complete help build ''
offers 4
req __complete help deploy ''
offers 4
req __complete help __complete ''
offers 4

# --- computation errors: reported, answered with directive 0, status 0 -------------------
req __complete deploy ''
fails_with 'unable to find a command for arguments: [deploy]'
req __complete foo bar ''
fails_with 'unable to find a command for arguments: [foo bar]'
req __complete Build ''
fails_with 'unable to find a command for arguments: [Build]'
req __complete build --foo=
fails_with "Subcommand 'build' does not support flag 'foo'"
req __complete completion zsh --foo=x
fails_with "Subcommand 'zsh' does not support flag 'foo'"
req __complete build -x=
fails_with "Subcommand 'build' does not support flag 'x'"
req __complete build --foo ''
fails_with 'Error while parsing flags from args [--foo]: unknown flag: --foo'
req __complete build acme -x ''
fails_with "Error while parsing flags from args [acme -x]: unknown shorthand flag: 'x' in -x"
req __complete build ---x ''
fails_with 'Error while parsing flags from args [---x]: bad flag syntax: ---x'

# --- the debug log ------------------------------------------------------------------
DEPLOY_ERROR='[Debug] [Error] unable to find a command for arguments: [deploy]'

begin_case "debug log: created with mode 644 and holding the error line"
log=$CASE_DIR/debug.log
saved_umask=$(umask)
umask 000
BASH_COMP_DEBUG_FILE=$log run __complete deploy ''
umask "$saved_umask"
fails_with 'unable to find a command for arguments: [deploy]'
compare_file "debug log" "$log" "$DEPLOY_ERROR$NL"
mode=$(stat -c %a "$log" 2>/dev/null)
[[ $mode == 644 ]] || fail "debug log mode is $mode, expected 644"

begin_case "debug log: appended to, never truncated"
log=$CASE_DIR/debug.log
printf 'earlier line\n' >"$log"
# Each run is checked, so that a lost line shows which run lost it.
for _ in 1 2; do
  BASH_COMP_DEBUG_FILE=$log run __complete deploy ''
  fails_with 'unable to find a command for arguments: [deploy]'
done
compare_file "debug log" "$log" "earlier line$NL$DEPLOY_ERROR$NL$DEPLOY_ERROR$NL"

begin_case "debug log: a path that cannot be opened is passed over"
BASH_COMP_DEBUG_FILE=$CASE_DIR/no-such-dir/debug.log run __complete deploy ''
fails_with 'unable to find a command for arguments: [deploy]'

begin_case "debug log: a directory is passed over"
BASH_COMP_DEBUG_FILE=$CASE_DIR run __complete deploy ''
fails_with 'unable to find a command for arguments: [deploy]'

begin_case "debug log: a FIFO without a reader is passed over, not waited on"
if is_windows; then
  skip_case "no FIFOs"
else
  mkfifo "$CASE_DIR/debug.fifo"
  BASH_COMP_DEBUG_FILE=$CASE_DIR/debug.fifo RUN_TIMEOUT=$(scaled 20) run __complete deploy ''
  fails_with 'unable to find a command for arguments: [deploy]'
fi

begin_case "debug log: a FIFO with a reader gets the line"
if is_windows; then
  skip_case "no FIFOs"
else
  mkfifo "$CASE_DIR/debug.fifo"
  # Opened for reading and writing, the FIFO has a reader from here on.
  exec {reader}<>"$CASE_DIR/debug.fifo"
  BASH_COMP_DEBUG_FILE=$CASE_DIR/debug.fifo RUN_TIMEOUT=$(scaled 20) run __complete deploy ''
  fails_with 'unable to find a command for arguments: [deploy]'
  IFS= read -r -t 20 line <&"$reader" || line="(nothing)"
  exec {reader}<&-
  [[ $line$NL == "$DEPLOY_ERROR$NL" ]] || fail "the reader got: $line"
fi

begin_case "debug log: a failed write ends the program with an error"
if is_windows; then
  skip_case "no /dev/full"
else
  BASH_COMP_DEBUG_FILE=/dev/full run __complete deploy ''
  expect_status 1
  grep -q '^Error: .' "$ERR" || fail "no error line on standard error"
fi

# --- a request needs at least one argument -------------------------------------------
for alias in __complete __completeNoDesc; do
  begin_case "korro $alias without arguments"
  run "$alias"
  expect_failure_with_usage 'requires at least 1 arg(s), only received 0' "$COMPLETE_USAGE"
done

# --- the program-independent descriptions override ---------------------------------
# Read only when KORRO_COMPLETION_DESCRIPTIONS is empty or unset.
req CLI_COMPLETION_DESCRIPTIONS=false __complete ''
offers 4 "${ROOT_NAMES[@]}"
req CLI_COMPLETION_DESCRIPTIONS=0 KORRO_COMPLETION_DESCRIPTIONS= __complete ''
offers 4 "${ROOT_NAMES[@]}"
req CLI_COMPLETION_DESCRIPTIONS=false KORRO_COMPLETION_DESCRIPTIONS=true __complete ''
offers 4 "${ROOT_DESC[@]}"
req CLI_COMPLETION_DESCRIPTIONS=true KORRO_COMPLETION_DESCRIPTIONS=false __complete ''
offers 4 "${ROOT_NAMES[@]}"
req CLI_COMPLETION_DESCRIPTIONS=false KORRO_COMPLETION_DESCRIPTIONS=yes __complete ''
offers 4 "${ROOT_DESC[@]}"
req CLI_COMPLETION_DESCRIPTIONS=yes __complete ''
offers 4 "${ROOT_DESC[@]}"
req CLI_ACTIVE_HELP=0 KORRO_ACTIVE_HELP=1 __complete build -
offers 4 "--help${T}help for build" "-h${T}help for build"

finish
