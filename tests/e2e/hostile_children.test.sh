#!/usr/bin/env bash
# Hostile input: Children killed mid-run, and korro waiting for every child it starts.
# labels: children
# shellcheck source=SCRIPTDIR/hostile.sh
source "$(dirname "$0")/hostile.sh"

# kill_when_started PIDFILE: in the background, kills the process whose pid
# appears in PIDFILE with SIGKILL.
kill_when_started() {
  (
    within 10 test -s "$1" && exec kill -KILL "$(cat "$1")"
  ) &
  KILLER=$!
}

# expect_gone PID...: these processes no longer exist.
expect_gone() {
  local pid
  for pid in "$@"; do
    if kill -0 "$pid" 2>/dev/null; then fail "child $pid outlived korro"; fi
  done
}

# A stand-in that records its pid in FILE, then runs the rest of its script.
# pid_script NAME FILE (script body from stdin)
pid_script() {
  {
    printf 'echo $$ >>%q\n' "$2"
    cat
  } | install_script "$1"
}

begin_case "ssh killed by a signal mid-run"
pid_script ssh "$CASE_DIR/ssh.pid" <<<'exec sleep 30'
kill_when_started "$CASE_DIR/ssh.pid"
run build acme/web
wait "$KILLER"
expect_failure_with_usage "signal: killed" "$BUILD_USAGE"
expect_gone "$(cat "$CASE_DIR/ssh.pid")"

begin_case "git killed by a signal mid-run, in the middle of its answer"
# korro's query is killed after half a URL; origin's answer is used instead.
install_script git <<SCRIPT
case "\$*" in
  "remote get-url korro")
    printf 'git@$HOST:acme/wr'
    echo \$\$ >'$CASE_DIR/git.pid'
    exec sleep 30 ;;
  "remote get-url origin") echo 'git@$HOST:acme/web.git' ;;
  *) exit 2 ;;
esac
SCRIPT
kill_when_started "$CASE_DIR/git.pid"
run shell
wait "$KILLER"
expect_silent_success
expect_ssh_args -t "$DEST" shell acme/web
expect_gone "$(cat "$CASE_DIR/git.pid")"

begin_case "the names query killed: not in a git repository"
install_script git <<'SCRIPT'
[ "$1" = remote ] && [ $# = 1 ] && kill -KILL $$
exit 2
SCRIPT
run rebuild
expect_failure_with_usage "$NOT_IN_REPO" "$REBUILD_USAGE"

begin_case "korro waits for every child it starts"
pid_script ssh "$CASE_DIR/pids" <<<'sleep 0.3'
pid_script git "$CASE_DIR/pids" <<SCRIPT
sleep 0.1
echo 'git@$HOST:acme/web'
SCRIPT
run build
expect_silent_success
mapfile -t pids <"$CASE_DIR/pids"
((${#pids[@]} == 2)) || fail "expected a git and an ssh run, got ${#pids[@]} runs"
expect_gone "${pids[@]}"

finish
