#!/usr/bin/env bash
# korro against a real OpenSSH server on loopback: korro -> ssh -> sshd -> the
# service's forced command, which logs what it received and whether it had a
# terminal. Needs openssh-server, openssh-client, libnss-wrapper, iproute2,
# util-linux (script, setpriv) and git; see scripts/lib/loopback_service.sh.
# labels: children
# shellcheck source-path=SCRIPTDIR
source "$(dirname "$0")/lib.sh"
posix_only "needs the real OpenSSH"
source "$(dirname "$0")/texts.sh"
source "$(dirname "$0")/../../scripts/lib/loopback_service.sh"

# The service lives apart from the cases: sshd may run as another uid (nobody,
# when the tests run as root) and must reach its directory.
service_root=$(mktemp -d)
chmod 0711 "$service_root"
trap 'loopback_service_stop; rm -rf "$service_root" "$E2E_ROOT"' EXIT
trap 'exit 1' INT TERM HUP
loopback_service_start "$service_root" "$HOST" || exit 1

requests_seen=0
# Sets GOT to the requests the service logged since the last call, one a line.
take_requests() {
  GOT=$(tail -n +$((requests_seen + 1)) "$LOOPBACK_LOG")
  requests_seen=$(wc -l <"$LOOPBACK_LOG")
}

# A case whose korro finds the real ssh, through the wrapper, first on its PATH.
real_case() {
  begin_case "$1"
  RUN_PATH=$LOOPBACK_BIN:$ORIG_PATH
  take_requests
}

# expect_requests LINE...: since the case began, the service received exactly
# these requests, each given as tty=yes|no, a tab and the received text.
expect_requests() {
  local expected
  take_requests
  expected=$(printf '%s\n' "$@")
  if (($# == 0)); then expected=''; fi
  if [[ $GOT != "$expected" ]]; then
    fail "the service received other requests"
    show_diff <(printf '%s\n' "$expected") <(printf '%s\n' "$GOT")
  fi
}

# What the service writes to standard error; ssh passes it on through korro.
reply() {
  printf 'korro local service: received "%s" (terminal: %s), answering %s\n' "$1" "$2" "$3"
}

# served RECEIVED WORD...: korro WORD... succeeds without a terminal, the service
# received exactly RECEIVED, and only the service's reply reaches the terminal.
served() {
  local received=$1
  shift
  real_case "served: korro $(printf '%q ' "$@")"
  run "$@"
  expect_status 0
  expect_stdout ''
  expect_stderr "$(reply "$received" no 0)$NL"
  expect_requests "tty=no${TAB}$received"
}

# --- what the server receives ---------------------------------------------------
ssh-keygen -q -t ed25519 -N '' -C 'alice@laptop (work)' -f "$E2E_ROOT/alice" || exit 1
ALICE_KEY=$(cat "$E2E_ROOT/alice.pub")

served "build acme/web" build acme/web
served "rebuild acme/web feature-x" rebuild acme/web feature-x
served "build acme/web" build acme/web ""
# ssh joins the remote words with single blanks: an empty project leaves a
# trailing blank, and the key text arrives as several words that read the same.
served "build " build ""
served "add-member acme $ALICE_KEY" add-member acme "$ALICE_KEY"

# --- an argument that looks like an ssh option stays text -------------------------
# korro takes such a text after "--" or from a remote URL (below). It has to
# reach the service as words and never act as an option of ssh.
MARKER=$E2E_ROOT/proxy-command-ran
PROBE="-oProxyCommand=touch $MARKER"
served "build $PROBE" build -- "$PROBE"
served "rebuild acme/web $PROBE" rebuild -- acme/web "$PROBE"
served "add-member $PROBE $PROBE" add-member -- "$PROBE" "$PROBE"
# Without a terminal ssh drops -t; the text still arrives unchanged.
served "shell $PROBE" shell -- "$PROBE"

real_case "without -- korro refuses an option-like word and sends nothing"
run build "$PROBE"
expect_status 1
expect_requests

# --- the service's exit status becomes korro's ------------------------------------
for code in 1 255; do
  real_case "the service answers with exit status $code"
  run build "fail/$code"
  expect_status 1
  expect_stdout "exit status $code$NL"
  expect_stderr "$(reply "build fail/$code" no "$code")${NL}Error: exit status $code$NL$BUILD_USAGE$NL"
  expect_requests "tty=no${TAB}build fail/$code"
done

# --- a real terminal: shell asks for one, build does not --------------------------
# in_terminal WORD...: like run, but korro's three streams are a pseudo-terminal,
# as in a person's terminal window (output and errors both land in OUT).
in_terminal() {
  local command
  # script runs "$SHELL -c": exec keeps timeout (and so korro and ssh) in the
  # terminal's foreground process group whatever shell that is. In a background
  # group they would stop at their first touch of the terminal.
  command="exec $(printf '%q ' "$TIMEOUT_BIN" -k 10 "$RUN_TIMEOUT" "$KORRO" "$@")"
  OUT=$CASE_DIR/stdout
  ERR=$CASE_DIR/stderr
  (cd "$RUN_DIR" && PATH=$RUN_PATH SHELL=$BASH exec script -qec "$command" /dev/null) </dev/null >"$OUT" 2>"$ERR"
  STATUS=$?
}

for row in "shell yes" "build no"; do
  read -r verb tty <<<"$row"
  real_case "$verb in a terminal: remote terminal $tty"
  in_terminal "$verb" acme/web
  expect_status 0
  expect_requests "tty=$tty${TAB}$verb acme/web"
done

real_case "shell in a terminal reports the service's failure"
in_terminal shell fail/255
expect_status 1
expect_requests "tty=yes${TAB}shell fail/255"

# --- project detection from a real clone ----------------------------------------
git_quiet() {
  git -c user.name=korro -c user.email=korro@localhost -c init.defaultBranch=main "$@" >/dev/null 2>&1
}
UPSTREAM=$E2E_ROOT/upstream
if ! { git_quiet init "$UPSTREAM" && git_quiet -C "$UPSTREAM" commit --allow-empty -m start; }; then
  echo "could not create the upstream repository" >&2
fi

# clone_into_run_dir URL: the case's directory becomes a clone whose origin is URL.
clone_into_run_dir() {
  if ! { git_quiet clone "$UPSTREAM" "$RUN_DIR" && git_quiet -C "$RUN_DIR" remote set-url origin "$1"; }; then
    fail "could not prepare the clone"
  fi
}

real_case "build in a clone of git@$HOST:acme/web.git"
clone_into_run_dir "git@$HOST:acme/web.git"
run build
expect_status 0
expect_requests "tty=no${TAB}build acme/web"

# A remote URL is outside text too: the project cut out of it stays text.
real_case "rebuild in a clone whose remote is git@$HOST:$PROBE"
clone_into_run_dir "git@$HOST:$PROBE"
run rebuild
expect_status 0
expect_requests "tty=no${TAB}rebuild $PROBE"

real_case "rebuild outside a repository never reaches the service"
run rebuild
expect_failure_with_usage "$NOT_IN_REPO" \
  "$REBUILD_USAGE"
expect_requests

real_case "no option-like text ran as an ssh option"
if [[ -e $MARKER ]]; then
  fail "$MARKER exists: a ProxyCommand ran"
fi

finish
