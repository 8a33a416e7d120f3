#!/usr/bin/env bash
# scripts/local-service: it starts, tells how to reach it, serves korro, and
# stops cleanly both by `local-service stop` and by a signal, leaving nothing.
# labels: children
# shellcheck source-path=SCRIPTDIR
source "$(dirname "$0")/lib.sh"
posix_only "needs the loopback OpenSSH service"

SERVICE=$(cd "$(dirname "$0")/../../scripts" && pwd)/local-service

# The service keeps its state under TMPDIR: a private one keeps `stop` away
# from services a person runs on this machine. sshd may run as nobody.
STATE_ROOT=$(mktemp -d)
chmod 0711 "$STATE_ROOT"
export TMPDIR=$STATE_ROOT
SERVICE_PID=
trap '[[ -n $SERVICE_PID ]] && kill "$SERVICE_PID" 2>/dev/null && wait "$SERVICE_PID"; rm -rf "$STATE_ROOT" "$E2E_ROOT"' EXIT
trap 'exit 1' INT TERM HUP

# wait_for PATTERN FILE: until FILE has a line matching PATTERN.
wait_for() { within 20 grep -q -- "$1" "$2"; }

start_service() {
  SERVICE_LOG=$CASE_DIR/service.out
  "$SERVICE" "$HOST" >"$SERVICE_LOG" 2>&1 &
  SERVICE_PID=$!
  wait_for '^  export PATH=' "$SERVICE_LOG" || fail "no PATH line from local-service"
}

# expect_stopped_cleanly: the script has ended, said so, and left no state.
expect_stopped_cleanly() {
  local tries
  for ((tries = 0; tries < 100; tries++)); do
    kill -0 "$SERVICE_PID" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$SERVICE_PID" 2>/dev/null; then
    fail "local-service still runs"
    return
  fi
  wait "$SERVICE_PID"
  SERVICE_PID=
  if compgen -G "$STATE_ROOT/korro-local-service.*" >/dev/null; then
    fail "local-service left its directory behind"
  fi
  grep -q '^local service stopped$' "$SERVICE_LOG" || fail "local-service did not say it stopped"
}

begin_case "korro reaches the local service; local-service stop ends it"
start_service
# shellcheck disable=SC2016 # a literal $PATH in the printed line
RUN_PATH="$(sed -n 's/^  export PATH=\(.*\):\$PATH$/\1/p' "$SERVICE_LOG"):$ORIG_PATH"
run build acme/web
expect_status 0
wait_for "^tty=no${TAB}build acme/web\$" "$SERVICE_LOG" || fail "the request does not show in the output"
"$SERVICE" stop >"$CASE_DIR/stop.out" 2>&1
grep -q '^stopped the local service in ' "$CASE_DIR/stop.out" || fail "local-service stop found nothing to stop"
expect_stopped_cleanly

begin_case "SIGTERM ends the local service"
start_service
kill -TERM "$SERVICE_PID"
expect_stopped_cleanly

begin_case "local-service stop with nothing running says so"
"$SERVICE" stop >"$CASE_DIR/stop.out" 2>&1
grep -q '^no local service of this user is running$' "$CASE_DIR/stop.out" ||
  fail "unexpected answer: $(cat "$CASE_DIR/stop.out")"

finish
