#!/usr/bin/env bash
# Signals from outside while korro runs a child: a parent that ignores SIGCHLD,
# each signal a supervisor may send (a real kill of korro's pid alone, korro in
# a session of its own) while ssh or git runs, a stop and continue sent from
# outside, and a parent that ignores SIGHUP, as nohup leaves it. What the
# terminal sends is in job_control.test.sh.
# labels: children
# shellcheck source=SCRIPTDIR/lib.sh
source "$(dirname "$0")/lib.sh"

posix_only "POSIX signals"

DEST=git@$HOST
REAL_KORRO=$KORRO

# ignoring SIGNAL: points KORRO at a wrapper that starts korro with SIGNAL
# ignored, as a parent process would leave it (the disposition survives exec).
ignoring() {
  KORRO=$CASE_DIR/korro-ignoring-$1
  cat >"$KORRO" <<EOF
#!/bin/sh
exec perl -e '\$SIG{\$ARGV[0]} = "IGNORE"; shift; exec { \$ARGV[0] } @ARGV or die "exec: \$!\\n"' \\
  $1 '$REAL_KORRO' "\$@"
EOF
  chmod 755 "$KORRO"
}

# start_korro WORD...: starts korro in the background in RUN_DIR as a
# supervisor would: in a session of its own, every signal at its default action
# (a script's `&` would leave SIGINT and SIGQUIT ignored). KORRO_PID is korro.
start_korro() {
  OUT=$CASE_DIR/stdout
  ERR=$CASE_DIR/stderr
  (cd "$RUN_DIR" && PATH=$RUN_PATH exec "$FRESH_SESSION" "$KORRO" "$@") </dev/null >"$OUT" 2>"$ERR" &
  KORRO_PID=$!
}

# await_file FILE: waits until FILE is not empty.
await_file() {
  within 60 test -s "$1" && return 0
  fail "$1 never appeared"
  return 1
}

is_stopped() { [[ $(ps -o stat= -p "$1") == T* ]]; }

korro_ended() { ! kill -0 "$KORRO_PID" 2>/dev/null; }

# await_korro: waits for korro to end and sets STATUS; one that never ends is killed.
await_korro() {
  within 60 korro_ended
  if kill -0 "$KORRO_PID" 2>/dev/null; then
    fail "korro did not end"
    kill -KILL "$KORRO_PID"
  fi
  wait "$KORRO_PID"
  STATUS=$?
}

# expect_gone PIDFILE: the process named in PIDFILE no longer exists.
expect_gone() {
  local pid
  pid=$(cat "$1")
  if kill -0 "$pid" 2>/dev/null; then
    fail "child $pid outlived korro"
    kill -KILL "$pid"
  fi
}

# sleeping_child NAME: a stand-in for NAME that writes its pid to NAME.pid in
# the case directory, its ignored signals to NAME.ign, then sleeps.
sleeping_child() {
  install_script "$1" <<EOF
sed -n 's/^SigIgn:[[:space:]]*//p' /proc/\$\$/status >'$CASE_DIR/$1.ign'
echo \$\$ >'$CASE_DIR/$1.tmp' && mv '$CASE_DIR/$1.tmp' '$CASE_DIR/$1.pid'
exec sleep 600
EOF
}

begin_case "a parent that ignores SIGCHLD: detection and ssh still work"
if needs_real_git; then
  "$REAL_GIT" init -q "$RUN_DIR" && "$REAL_GIT" -C "$RUN_DIR" remote add korro "git@$HOST:acme/web.git"
  ignoring CHLD
  run build
  expect_silent_success
  expect_ssh_args "$DEST" build acme/web
fi

# Signal | korro's status in the shell (128 + the number) | the command line;
# a command without a project is killed while git runs, the others while ssh runs.
KILL_TABLE=(
  "TERM 143 shell acme/web"
  "HUP 129 build acme/web"
  "INT 130 shell acme/web"
  "QUIT 131 build acme/web"
  "USR1 138 add-member acme key"
  "USR2 140 rebuild acme/web"
  "TERM 143 build"
  "HUP 129 rebuild"
  "INT 130 shell"
)
for row in "${KILL_TABLE[@]}"; do
  read -r sig want words <<<"$row"
  read -r -a words <<<"$words"
  child=ssh
  ((${#words[@]} == 1)) && child=git
  begin_case "kill -$sig korro while $child runs: passed on, then korro ends by it"
  sleeping_child "$child"
  start_korro "${words[@]}"
  await_file "$CASE_DIR/$child.pid" && kill "-$sig" "$KORRO_PID"
  await_korro
  expect_status "$want"
  expect_stdout ''
  expect_stderr ''
  [[ -e $CASE_DIR/$child.pid ]] && expect_gone "$CASE_DIR/$child.pid"
  [[ $child == ssh ]] || expect_no_ssh
done

# A stop someone else makes and ends with SIGCONT: to ssh alone, or to korro
# and ssh in pid order, as suspend/resume tools send them. korro must not stop
# itself after ssh: stopped, it would never see ssh continued. After each signal
# korro gets a moment in which such a stop would show. Then the child ends (its
# sleeper is killed), and korro with it.
for row in "ssh" "korro ssh"; do
  begin_case "kill -STOP, then -CONT, to $row: korro is not left stopped"
  install_script ssh <<EOF
sleep 600 &
echo \$! >'$CASE_DIR/sleeper'
echo \$\$ >'$CASE_DIR/ssh.tmp' && mv '$CASE_DIR/ssh.tmp' '$CASE_DIR/ssh.pid'
wait
EOF
  start_korro build acme/web
  if await_file "$CASE_DIR/ssh.pid"; then
    ssh_pid=$(cat "$CASE_DIR/ssh.pid")
    pids=()
    for name in $row; do
      if [[ $name == korro ]]; then pids+=("$KORRO_PID"); else pids+=("$ssh_pid"); fi
    done
    kill -STOP "${pids[@]}"
    within 10 is_stopped "$ssh_pid" || fail "ssh did not stop"
    for pid in "${pids[@]}"; do
      within 1 is_stopped "$KORRO_PID"
      kill -CONT "$pid"
    done
    within 1 is_stopped "$KORRO_PID"
    if is_stopped "$KORRO_PID"; then
      fail "korro is left stopped"
      kill -CONT "$KORRO_PID"
    fi
    kill "$(cat "$CASE_DIR/sleeper")"
    within 10 korro_ended || fail "korro did not end within seconds of the child"
  fi
  await_korro
  expect_status 0
  [[ -e $CASE_DIR/ssh.pid ]] && expect_gone "$CASE_DIR/ssh.pid"
done

# Under nohup a hang-up must reach neither korro nor ssh, and a script's `&`
# leaves SIGINT ignored the same way; a later TERM still ends both.
for sig in HUP INT; do
  begin_case "a parent that ignores SIG$sig: korro and ssh keep ignoring it"
  ignoring "$sig"
  sleeping_child ssh
  start_korro build acme/web
  if await_file "$CASE_DIR/ssh.pid"; then
    kill "-$sig" "$KORRO_PID"
    kill -TERM "$KORRO_PID"
  fi
  await_korro
  expect_status 143
  expect_gone "$CASE_DIR/ssh.pid"
  ignored=$(cat "$CASE_DIR/ssh.ign")
  bit=$((1 << ($(kill -l "$sig") - 1)))
  (((16#${ignored:-0} & bit) != 0)) || fail "ssh does not ignore SIG$sig (SigIgn: $ignored)"
done

finish
