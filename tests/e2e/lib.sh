# Shared helpers for the end-to-end tests. Each *.test.sh sources this file,
# describes its cases with `begin_case`, runs the binary with `run` and checks the
# three results with the `expect_*` helpers; `finish` prints the summary and sets
# the exit status.
#
# Environment given by CTest: KORRO (the binary, or a wrapper that runs it),
# STUB_RECORDER (the stand-in program built from tests/stubs/recorder.c),
# KORRO_SERVICE_HOST, TESTS_DIR. KORRO_PLATFORM=windows switches the stand-ins
# and the search path to the wine layout (see the platform section below);
# KORRO_PLATFORM=qemu marks a Linux binary of another architecture run under
# qemu-user, whose stand-ins are still native programs.

# shellcheck disable=SC2034,SC2016,SC2119,SC2120 # variables for the test files; literal texts
set -u
shopt -s nullglob

: "${KORRO:?KORRO must name the korro binary}"
: "${STUB_RECORDER:?STUB_RECORDER must name the stand-in program}"
HOST=${KORRO_SERVICE_HOST:-korro.dev}
PLATFORM=${KORRO_PLATFORM:-posix}
TAB=$'\t'
NL=$'\n'

# shellcheck source=SCRIPTDIR/../../scripts/lib/limits.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/limits.sh"

# Tools resolved once, so that a case may give the binary any PATH it likes.
TIMEOUT_BIN=$(command -v timeout)
REAL_GIT=$(command -v git || true)
ORIG_PATH=$PATH
RUN_TIMEOUT=${RUN_TIMEOUT:-$(scaled 60)}

E2E_ROOT=$(mktemp -d "${TMPDIR:-/tmp}/korro-e2e.XXXXXX")
trap 'rm -rf "$E2E_ROOT"' EXIT

# Nothing from the caller's setup may leak into a run: no git configuration,
# no enclosing repository, no completion settings.
export HOME=$E2E_ROOT/home
mkdir -p "$HOME"
export GIT_CONFIG_NOSYSTEM=1
export GIT_CEILING_DIRECTORIES=$E2E_ROOT
export LC_ALL=C.UTF-8
unset GIT_DIR GIT_WORK_TREE BASH_COMP_DEBUG_FILE KORRO_COMPLETION_DESCRIPTIONS \
  KORRO_ACTIVE_HELP CLI_COMPLETION_DESCRIPTIONS CLI_ACTIVE_HELP RECORD_FILE STUB_STDOUT \
  STUB_EXIT

# --- platform hooks ----------------------------------------------------------
# On Windows the binary runs under wine: stand-ins are .exe files, and the
# directory holding them goes on WINEPATH (a Z:\ path) instead of PATH.

is_windows() { [[ $PLATFORM == windows ]]; }

# File name of a stand-in program called NAME.
stub_file_name() {
  if is_windows; then printf '%s.exe' "$1"; else printf '%s' "$1"; fi
}

# How the not-found error names the search path.
PATH_VAR_TEXT='$PATH'
is_windows && PATH_VAR_TEXT='%PATH%'

# A Linux path as the child programs see it.
native_path() {
  if is_windows; then
    local p=${1//\//\\}
    printf 'Z:%s' "$p"
  else
    printf '%s' "$1"
  fi
}

# Puts STUB_BIN first on the search path the binary gets (RUN_PATH; the tests'
# own PATH stays as it is). With "only", the search path is STUB_BIN alone, so
# that programs not installed there are missing.
stub_path_setup() {
  local mode=${1:-first}
  if is_windows; then
    export WINEPATH
    WINEPATH=$(native_path "$STUB_BIN")
  elif [[ $mode == only ]]; then
    RUN_PATH=$STUB_BIN
  else
    RUN_PATH=$STUB_BIN:$ORIG_PATH
  fi
}

# Installs the recording stand-in as program NAME in STUB_BIN.
install_stub() {
  local target
  target=$STUB_BIN/$(stub_file_name "$1")
  cp "$STUB_RECORDER" "$target"
  chmod 755 "$target"
}

# Installs a POSIX shell script as program NAME in STUB_BIN (body from stdin).
install_script() {
  local target=$STUB_BIN/$1
  {
    printf '#!/bin/sh\n'
    cat
  } >"$target"
  chmod 755 "$target"
}

remove_stub() { rm -f "$STUB_BIN/$(stub_file_name "$1")"; }

# Ends a test file that has nothing to check on Windows with one skipped case.
posix_only() {
  if is_windows; then
    begin_case "${0##*/}"
    skip_case "$1"
    finish
    exit
  fi
}

# Skips the current case with a message when it needs the real Linux git.
needs_real_git() {
  if is_windows; then
    skip_case "needs the real Linux git"
    return 1
  fi
  if [[ -z $REAL_GIT ]]; then
    skip_case "git is not installed"
    return 1
  fi
  return 0
}

# --- cases ---------------------------------------------------------------------

CASE_COUNT=0
FAIL_COUNT=0
SKIP_COUNT=0
CASE_NAME=
CASE_FAILED=0
CASE_SKIPPED=0

end_case() {
  [[ -n $CASE_NAME ]] || return 0
  if ((CASE_SKIPPED)); then
    :
  elif ((CASE_FAILED)); then
    FAIL_COUNT=$((FAIL_COUNT + 1))
    printf 'not ok %d - %s\n' "$CASE_COUNT" "$CASE_NAME"
  else
    printf 'ok %d - %s\n' "$CASE_COUNT" "$CASE_NAME"
  fi
  CASE_NAME=
}

# Starts a case: a fresh directory with a work directory (the current directory
# of every run), a stand-in bin directory first on the search path holding a
# recording `ssh`, and an empty record file.
begin_case() {
  end_case
  CASE_COUNT=$((CASE_COUNT + 1))
  CASE_NAME=$1
  CASE_FAILED=0
  CASE_SKIPPED=0
  CASE_DIR=$E2E_ROOT/case$CASE_COUNT
  STUB_BIN=$CASE_DIR/bin
  RUN_DIR=$CASE_DIR/work
  mkdir -p "$STUB_BIN" "$RUN_DIR"
  export RECORD_FILE
  RECORD_FILE=$(native_path "$CASE_DIR/record")
  RECORD_PATH=$CASE_DIR/record
  unset STUB_STDOUT STUB_EXIT
  RUN_PATH=$ORIG_PATH
  # A real ssh must never run: every case starts with the stand-in.
  install_stub ssh
  stub_path_setup
}

skip_case() {
  CASE_SKIPPED=1
  SKIP_COUNT=$((SKIP_COUNT + 1))
  printf 'ok %d - %s # SKIP %s\n' "$CASE_COUNT" "$CASE_NAME" "$1"
}

fail() {
  CASE_FAILED=1
  printf '  FAIL [%s]: %s\n' "$CASE_NAME" "$1" >&2
}

finish() {
  end_case
  printf '%d cases, %d failed, %d skipped\n' "$CASE_COUNT" "$FAIL_COUNT" "$SKIP_COUNT"
  ((FAIL_COUNT == 0))
}

# --- running the binary ---------------------------------------------------------

# run WORD...: runs the binary with these words in RUN_DIR, standard input from
# /dev/null and RUN_PATH as its search path; leaves OUT and ERR (file names) and
# STATUS. Environment assignments written before `run` reach the binary.
run() {
  OUT=$CASE_DIR/stdout
  ERR=$CASE_DIR/stderr
  (cd "$RUN_DIR" && PATH=$RUN_PATH exec "$TIMEOUT_BIN" -k 10 "$RUN_TIMEOUT" "$KORRO" "$@") \
    </dev/null >"$OUT" 2>"$ERR"
  STATUS=$?
  # 124: timed out; 137: still running 10 s later, and killed.
  if ((STATUS == 124 || STATUS == 137)); then
    fail "timed out after ${RUN_TIMEOUT}s: korro $*"
  fi
}

# --- checks -------------------------------------------------------------------

# Shows both texts with tabs as ^I and line ends as $, so blanks are visible.
show_diff() {
  diff -u --label expected --label actual <(cat -A "$1") <(cat -A "$2") | sed 's/^/    /' >&2
}

# compare_file WHAT FILE [TEXT]: FILE holds exactly TEXT (or standard input).
# Every file an install puts under its prefix, as `find . -type f | sort`
# lists them there.
installed_files() {
  cat <<'EOF'
./bin/korro
./share/bash-completion/completions/korro
./share/fish/vendor_completions.d/korro.fish
./share/korro/korro.ps1
./share/man/man1/korro.1
./share/zsh/site-functions/_korro
EOF
}

compare_file() {
  local what=$1 file=$2 expected=$CASE_DIR/expected
  if (($# > 2)); then printf '%s' "$3" >"$expected"; else cat >"$expected"; fi
  if ! cmp -s "$expected" "$file"; then
    fail "$what differs"
    show_diff "$expected" "$file"
  fi
}

expect_status() {
  if [[ $STATUS != "$1" ]]; then
    fail "exit status $STATUS, expected $1"
  fi
}

# expect_stdout [TEXT]: standard output is exactly TEXT, or the here-document.
expect_stdout() { compare_file "standard output" "$OUT" "$@"; }
expect_stderr() { compare_file "standard error" "$ERR" "$@"; }

# A successful run that wrote nothing of its own.
expect_silent_success() {
  expect_status 0
  expect_stdout ''
  expect_stderr ''
}

# A failed command run: error line, USAGE (text ending in one line feed) and a
# blank line on standard error; the bare message on standard output; status 1.
expect_failure_with_usage() {
  local message=$1 usage=$2
  expect_status 1
  expect_stderr "Error: $message$NL$usage$NL"
  expect_stdout "$message$NL"
}

# --- recorded argument vectors ------------------------------------------------------

# Prints a record file readably: one call per block, one argument per line in
# shell-quoted form, so spaces, newlines and empty arguments show.
show_record() {
  local arg first=1 n=0
  [[ -s $1 ]] || {
    echo "    (no call)"
    return
  }
  while IFS= read -r -d '' arg; do
    if ((first)) || [[ $arg == $'\n'* ]]; then
      ((first)) || arg=${arg#$'\n'}
      n=$((n + 1))
      printf '    call %d:\n' "$n"
      first=0
    fi
    printf '      %q\n' "$arg"
  done <"$1"
}

# expect_record FILE VECTOR...: FILE holds exactly the given calls; each VECTOR is
# the name of an array holding one call's arguments.
expect_record() {
  local file=$1 expected=$CASE_DIR/expected-record name
  shift
  : >"$expected"
  for name in "$@"; do
    local -n call=$name
    if ((${#call[@]})); then printf '%s\0' "${call[@]}" >>"$expected"; fi
    printf '\n' >>"$expected"
  done
  [[ -e $file ]] || : >"$file"
  if ! cmp -s "$expected" "$file"; then
    fail "recorded calls differ"
    echo "    expected:" >&2
    show_record "$expected" >&2
    echo "    actual:" >&2
    show_record "$file" >&2
  fi
}

# expect_ssh_args ARG...: ssh ran exactly once, with exactly these arguments.
expect_ssh_args() {
  local -a ssh_call=("$@")
  expect_record "$RECORD_PATH" ssh_call
}

expect_no_ssh() {
  if [[ -s $RECORD_PATH ]]; then
    fail "ssh ran, but should not have"
    show_record "$RECORD_PATH" >&2
  fi
}

# --- core files -------------------------------------------------------------------

# Why a core file in the current directory could not be seen here; empty when
# the kernel's pattern is a plain name, so it would be written there.
core_unseen=''
core_pattern=$(cat /proc/sys/kernel/core_pattern 2>/dev/null) ||
  core_unseen="/proc/sys/kernel/core_pattern is not readable"
if [[ $core_pattern == '|'* || $core_pattern == */* ]]; then
  core_unseen="core files go to '$core_pattern', not the current directory"
elif [[ $(ulimit -H -c) == 0 ]]; then
  core_unseen="the hard limit on core files is 0"
fi

# expect_no_core: RUN_DIR is empty, so no core file was left in the current
# directory of korro and its child.
expect_no_core() {
  if [[ -n $core_unseen ]]; then
    echo "  note [$CASE_NAME]: no check for a core file: $core_unseen" >&2
    return
  fi
  local left=("$RUN_DIR"/*)
  ((${#left[@]} == 0)) || fail "files left in the current directory: ${left[*]##*/}"
}
