#!/usr/bin/env bash
# korro against a real OpenSSH server on loopback: korro -> ssh -> sshd -> the
# service's forced command, which logs what it received and whether it had a
# terminal. Needs openssh-server, openssh-client, libnss-wrapper, iproute2,
# util-linux (script, setpriv) and git; see tests/sshd/fixture.sh.
set -u

: "${KORRO:?KORRO must name the built korro}"
HOST="${KORRO_SERVICE_HOST:-korro.dev}"
TESTS_DIR="${TESTS_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
# shellcheck source=SCRIPTDIR/../sshd/fixture.sh
source "$TESTS_DIR/sshd/fixture.sh"

work="$(mktemp -d)"
cleanup() {
  loopback_service_stop
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP
# sshd may run as another uid (nobody, when the tests run as root).
chmod 0711 "$work"

loopback_service_start "$work/service" "$HOST" || exit 1
export PATH="$LOOPBACK_BIN:$PATH"
# git must see neither the machine's nor the user's configuration, nor any
# repository above the temporary directory.
export GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_GLOBAL=/dev/null GIT_CEILING_DIRECTORIES="$work"

failures=0
fail() {
  failures=$((failures + 1))
  printf 'FAIL: %s\n' "$1"
  shift
  printf '  %s\n' "$@"
}

requests_seen=0
# Sets got to the requests the service logged since the last call, one a line.
take_requests() {
  got="$(tail -n +$((requests_seen + 1)) "$LOOPBACK_LOG")"
  requests_seen=$(wc -l <"$LOOPBACK_LOG")
}

# Runs korro in a directory without a terminal: stdin from /dev/null so that
# ssh reads nothing.
run_korro_in() {
  local dir="$1"
  shift
  (cd "$dir" && timeout 60 "$KORRO" "$@" </dev/null >"$work/out" 2>"$work/err")
  status=$?
}
run_korro() { run_korro_in "$work" "$@"; }

show_run() {
  printf 'status %s\nstdout: %s\nstderr: %s\n' "$status" "$(cat "$work/out")" "$(cat "$work/err")"
}

# expect_request RECEIVED ARGS...: korro ARGS succeeds, prints nothing of its
# own, and the service received exactly RECEIVED, without a terminal.
expect_request() {
  local expected="$1"
  shift
  run_korro "$@"
  take_requests
  if ((status != 0)) || [[ -s $work/out ]] || [[ $got != "tty=no"$'\t'"$expected" ]]; then
    fail "korro $(printf '%q ' "$@")" "expected the service to receive: $expected" \
      "it received: $got" "$(show_run)"
  fi
}

# --- what the server receives ---------------------------------------------------
ssh-keygen -q -t ed25519 -N '' -C 'alice@laptop (work)' -f "$work/alice" || exit 1
alice_key="$(cat "$work/alice.pub")"

expect_request "build acme/web" build acme/web
expect_request "rebuild acme/web feature-x" rebuild acme/web feature-x
expect_request "build acme/web" build acme/web ""
# ssh joins the remote words with single blanks: an empty project leaves a
# trailing blank, and the key text arrives as several words that read the same.
expect_request "build " build ""
expect_request "add-member acme $alice_key" add-member acme "$alice_key"

# --- an argument that looks like an ssh option stays text -------------------------
# korro takes such a text only after "--" (or from a remote URL, below); it
# must reach the service as words, never act as an option of ssh.
marker="$work/proxy-command-ran"
probe="-oProxyCommand=touch $marker"
expect_request "build $probe" build -- "$probe"
expect_request "rebuild acme/web $probe" rebuild -- acme/web "$probe"
expect_request "add-member $probe $probe" add-member -- "$probe" "$probe"
# Without a terminal ssh drops -t; the text still has to arrive unchanged.
expect_request "shell $probe" shell -- "$probe"
# Without "--" korro itself refuses the word, and nothing is sent.
run_korro build "$probe"
take_requests
if ((status != 1)) || [[ -n $got ]]; then
  fail "korro build $probe without --" "expected a refusal and no request" "received: $got" "$(show_run)"
fi

# --- exit status of the remote side becomes korro's -----------------------------
for code in 1 255; do
  run_korro build "fail/$code"
  take_requests
  expected_err="Error: exit status $code"$'\n'"Usage:"$'\n'"  korro build [project] [branch] [flags]"
  if ((status != 1)) || [[ $(cat "$work/out") != "exit status $code" ]] ||
    [[ $(cat "$work/err") != *"$expected_err"* ]]; then
    fail "remote exit status $code" "expected korro status 1, stdout 'exit status $code', usage on stderr" \
      "$(show_run)"
  fi
done
run_korro build fail/0
take_requests
if ((status != 0)) || [[ -s $work/out ]] || grep -q '^Error:' "$work/err"; then
  fail "remote exit status 0" "$(show_run)"
fi

# --- a real terminal: shell asks for one, build does not --------------------------
# script gives korro a pseudo-terminal, as a person's terminal would.
in_terminal() {
  local command
  command="$(printf '%q ' timeout 60 "$KORRO" "$@")"
  script -qec "$command" /dev/null </dev/null >"$work/out" 2>"$work/err"
  status=$?
}
for row in "shell|yes" "build|no"; do
  verb="${row%|*}" tty="${row#*|}"
  in_terminal "$verb" acme/web
  take_requests
  if ((status != 0)) || [[ $got != "tty=$tty"$'\t'"$verb acme/web" ]]; then
    fail "$verb in a terminal" "expected tty=$tty for '$verb acme/web'" "received: $got" "$(show_run)"
  fi
done
in_terminal shell fail/255
take_requests
if ((status != 1)); then
  fail "shell in a terminal keeps the remote failure" "$(show_run)"
fi

# --- project detection from a real clone ----------------------------------------
git_quiet() {
  git -c user.name=korro -c user.email=korro@localhost -c init.defaultBranch=main "$@" >/dev/null 2>&1
}
# clone_with_remote DIR URL: a clone of a real repository whose origin is URL.
clone_with_remote() {
  [[ -d $work/upstream ]] || {
    git_quiet init "$work/upstream" && git_quiet -C "$work/upstream" commit --allow-empty -m start
  } &&
    git_quiet clone "$work/upstream" "$1" &&
    git_quiet -C "$1" remote set-url origin "$2"
}

clone_with_remote "$work/clone" "git@$HOST:acme/web.git" || fail "could not prepare the clone"
run_korro_in "$work/clone" build
take_requests
if ((status != 0)) || [[ $got != "tty=no"$'\t'"build acme/web" ]]; then
  fail "build in a clone of git@$HOST:acme/web.git" "received: $got" "$(show_run)"
fi

# A remote URL is outside text too: the project cut out of it stays text.
clone_with_remote "$work/hostile" "git@$HOST:$probe" || fail "could not prepare the hostile clone"
run_korro_in "$work/hostile" rebuild
take_requests
if ((status != 0)) || [[ $got != "tty=no"$'\t'"rebuild $probe" ]]; then
  fail "rebuild in a clone whose remote is git@$HOST:$probe" "received: $got" "$(show_run)"
fi
if [[ -e $marker ]]; then
  fail "a text starting with -o ran as an ssh option ($marker exists)"
fi

mkdir "$work/not-a-repo"
run_korro_in "$work/not-a-repo" rebuild
take_requests
if ((status != 1)) || [[ -n $got ]] ||
  [[ $(cat "$work/out") != "project not specified and couldn't detect from git: not in a git repository" ]]; then
  fail "rebuild outside a repository must not reach the service" "received: $got" "$(show_run)"
fi

if ((failures > 0)); then
  echo "sshd log:"
  tail -n 20 "$LOOPBACK_SSHD_LOG"
  echo "$failures failure(s)"
  exit 1
fi
echo "all real-ssh cases passed"
