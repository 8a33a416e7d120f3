#!/usr/bin/env bash
# scripts/local-service: it starts, tells how to reach it, serves korro, and
# stops cleanly both by `local-service stop` and by a signal, leaving nothing.
set -u

: "${KORRO:?KORRO must name the built korro}"
HOST="${KORRO_SERVICE_HOST:-korro.dev}"
TESTS_DIR="${TESTS_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
service="$TESTS_DIR/../scripts/local-service"

work="$(mktemp -d)"
server_pid=
cleanup() {
  [[ -n $server_pid ]] && kill "$server_pid" 2>/dev/null && wait "$server_pid"
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP
# The service keeps its state under TMPDIR: a private one keeps `stop` away
# from services a person runs on this machine. sshd may run as nobody.
chmod 0711 "$work"
export TMPDIR="$work"

failures=0
fail() {
  failures=$((failures + 1))
  printf 'FAIL: %s\n' "$@"
  sed 's/^/  | /' "$work/out"
}

# wait_for PATTERN: until the service's output has a line matching PATTERN.
wait_for() {
  local tries
  for ((tries = 0; tries < 100; tries++)); do
    grep -q -- "$1" "$work/out" && return 0
    sleep 0.1
  done
  return 1
}

start_service() {
  "$service" "$HOST" >"$work/out" 2>&1 &
  server_pid=$!
  wait_for '^  export PATH=' || fail "no PATH line from local-service"
}

# stopped_cleanly HOW: the script has ended and left no state behind.
stopped_cleanly() {
  local tries
  for ((tries = 0; tries < 100; tries++)); do
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$server_pid" 2>/dev/null; then
    fail "local-service still runs after $1"
    return
  fi
  wait "$server_pid"
  server_pid=
  if compgen -G "$work/korro-local-service.*" >/dev/null || ! grep -q '^local service stopped$' "$work/out"; then
    fail "local-service did not clean up after $1"
  fi
}

start_service
# shellcheck disable=SC2016 # a literal $PATH in the printed line
wrapper_dir="$(sed -n 's/^  export PATH=\(.*\):\$PATH$/\1/p' "$work/out")"
(cd "$work" && PATH="$wrapper_dir:$PATH" timeout 60 "$KORRO" build acme/web </dev/null >/dev/null 2>&1) ||
  fail "korro build through the local service failed"
wait_for $'^tty=no\tbuild acme/web$' || fail "the request does not show in local-service's output"
"$service" stop >"$work/stop.out" 2>&1
grep -q '^stopped the local service in ' "$work/stop.out" || fail "local-service stop found nothing to stop"
stopped_cleanly "local-service stop"

start_service
kill -TERM "$server_pid"
stopped_cleanly "SIGTERM"

"$service" stop >"$work/stop.out" 2>&1
grep -q '^no local service of this user is running$' "$work/stop.out" ||
  fail "stop with nothing running: $(cat "$work/stop.out")"

((failures == 0)) || exit 1
echo "local-service starts, serves and stops cleanly"
