#!/usr/bin/env bash
# Hostile input: Standard streams closed or full: a clean failure or success, never a hang.
# labels: children
# shellcheck source=SCRIPTDIR/hostile.sh
source "$(dirname "$0")/hostile.sh"

# run_redirected REDIRECTIONS WORD...: like `run`, with the streams that the
# redirections (shell text) leave; OUT and ERR hold what still reaches them.
run_redirected() {
  local redirections=$1
  shift
  OUT=$CASE_DIR/stdout
  ERR=$CASE_DIR/stderr
  (cd "$RUN_DIR" && eval "PATH=\$RUN_PATH exec \"\$TIMEOUT_BIN\" -k 10 \"\$RUN_TIMEOUT\" \"\$KORRO\" \"\$@\" $redirections") \
    </dev/null >"$OUT" 2>"$ERR"
  STATUS=$?
  if ((STATUS == 124 || STATUS == 137)); then fail "timed out: korro $*"; fi
}

begin_case "help to a full device or a closed standard output"
for redirection in '>/dev/full' '>&-'; do
  for words in '--help' 'help build' 'completion' 'build -h'; do
    # shellcheck disable=SC2086 # one word a word
    run_redirected "$redirection" $words
    expect_status 0
    expect_stderr ''
  done
done

begin_case "completion script to a full device or a closed standard output: status 1"
for redirection in '>/dev/full' '>&-'; do
  for shell in "${SHELL_NAMES[@]}"; do
    run_redirected "$redirection" completion "$shell"
    expect_status 1
    expect_no_crash
    if ! head -n 1 "$ERR" | grep -q '^Error: write /dev/stdout: .'; then
      fail "completion $shell $redirection: no error line for the failed write"
    fi
  done
done

begin_case "completion script into a pipe whose reader is gone"
# A pipe without a reader from the start: a named pipe opened for reading and
# writing, then for writing, then the first descriptor closed.
mkfifo "$CASE_DIR/fifo"
# shellcheck disable=SC2094 # opening the pipe, not reading and writing a file
exec 3<>"$CASE_DIR/fifo" 4>"$CASE_DIR/fifo" 3<&-
run_redirected '>&4' completion bash
exec 4>&-
expect_no_crash
# The default action of SIGPIPE (141), or the failed write reported (1).
if ((STATUS != 141 && STATUS != 1)); then fail "status $STATUS"; fi

begin_case "completion requests and service commands with closed streams"
if needs_real_git; then
  "$REAL_GIT" init -q "$RUN_DIR"
  "$REAL_GIT" -C "$RUN_DIR" remote add korro "git@$HOST:acme/web.git"
  for redirection in '<&-' '>&-' '2>&-' '<&- >&- 2>&-' '>/dev/full 2>/dev/full'; do
    run_redirected "$redirection" __complete ''
    expect_status 0
    : >"$RECORD_PATH"
    # The pipes of git's runs may take the numbers of the closed streams.
    run_redirected "$redirection" build
    expect_status 0
    expect_ssh_args "$DEST" build acme/web
  done
fi

# git's standard input is the null device, never korro's own, also when that
# is closed and a pipe of korro's takes its number.
begin_case "git reads the null device whichever of korro's streams are closed"
install_script git <<SCRIPT
readlink /proc/\$\$/fd/0 >>'$CASE_DIR/stdin' || echo closed >>'$CASE_DIR/stdin'
echo 'git@$HOST:acme/web.git'
SCRIPT
: >"$CASE_DIR/input"
for redirection in "<$CASE_DIR/input" '<&-' '>&-' '2>&-' '<&- >&- 2>&-'; do
  : >"$CASE_DIR/stdin"
  run_redirected "$redirection" build
  expect_status 0
  compare_file "git's standard input with korro's $redirection" \
    "$CASE_DIR/stdin" "/dev/null$NL"
done

finish
