#!/usr/bin/env bash
# The terminal tests' tmux servers end with their test, even when CTest kills
# the test for running out of time. A server is a daemon outside the test's
# process tree, so CTest's kill misses it and the test's exit trap never runs;
# a server left running, with whatever hung inside it, slows every test after
# it. A scratch CTest project runs a test that starts two servers, the way the
# terminal tests do, and then hangs.
# seconds: 15
# shellcheck source-path=SCRIPTDIR
source "$(dirname "$0")/lib.sh"
posix_only "tmux"

socket=korro-time-out-$$
servers=("$socket" "$socket-server1")
no_server_alive() {
  local name
  for name in "${servers[@]}"; do
    ! tmux -L "$name" list-sessions >/dev/null 2>&1 || return 1
  done
}
trap 'for name in "${servers[@]}"; do tmux -L "$name" kill-server 2>/dev/null; done; rm -rf "$E2E_ROOT"' EXIT

begin_case "CTest ends a hung terminal test by its time limit, and the test's servers end soon after"
project=$CASE_DIR/project
mkdir -p "$project"
cat >"$project/CMakeLists.txt" <<END
cmake_minimum_required(VERSION 3.25)
project(time_out NONE)
enable_testing()
add_test(NAME hangs COMMAND bash [[$project/hangs.sh]])
set_tests_properties(hangs PROPERTIES TIMEOUT $(scaled 5) ENVIRONMENT [[TMUX_SOCKET=$socket]])
END
cat >"$project/hangs.sh" <<END
source '$TESTS_DIR/e2e/tmux.sh'
T new-session -d -s t sleep 1000
fresh_server
T new-session -d -s t sleep 1000
touch '$CASE_DIR/started'
sleep 1000
END
if ! cmake -S "$project" -B "$project/build" >"$CASE_DIR/cmake.log" 2>&1; then
  fail "the scratch project does not configure: $(tail -n 5 "$CASE_DIR/cmake.log")"
else
  ctest --test-dir "$project/build" >"$CASE_DIR/ctest.log" 2>&1
  if ! grep -q 'hangs .*Timeout' "$CASE_DIR/ctest.log"; then
    fail "CTest did not end the test by its time limit: $(cat "$CASE_DIR/ctest.log")"
  elif [[ ! -e $CASE_DIR/started ]]; then
    fail "the test ran out of time before both its servers started"
  elif ! within 10 no_server_alive; then
    fail "a tmux server of the test still runs: $(pgrep -af "tmux -L $socket")"
  fi
fi
finish
