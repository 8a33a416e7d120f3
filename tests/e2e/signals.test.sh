#!/usr/bin/env bash
# Signals from outside while korro runs a child: a parent that ignores SIGCHLD,
# each signal a supervisor may send (a real kill of korro's pid alone, korro in
# a session of its own) while ssh or git runs, an alarm set before exec, a
# SIGKILL of korro, stops and continues sent from outside or made by the child,
# how the child's end becomes korro's (korro as PID 1 too), and a parent that
# ignores SIGHUP, as nohup leaves it. What the terminal sends is in
# job_control.test.sh.
# labels: children
# seconds: 19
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

# in_pid_namespace: points KORRO at a wrapper that starts korro as the first
# process of a new PID namespace, as in a container; the wrapper becomes
# unshare, which waits for korro and exits with its status.
in_pid_namespace() {
  KORRO=$CASE_DIR/korro-pid1
  cat >"$KORRO" <<EOF
#!/bin/sh
exec '$(command -v unshare)' --pid --fork --mount-proc '$REAL_KORRO' "\$@"
EOF
  chmod 755 "$KORRO"
}

# start_korro [OPTION...] WORD...: starts korro in the background in RUN_DIR as
# a supervisor would: in a session of its own, every signal at its default
# action (a script's `&` would leave SIGINT and SIGQUIT ignored). The options
# are fresh_session's (--job, --cores). KORRO_PID is korro.
start_korro() {
  local options=()
  while [[ $1 == --* ]]; do
    options+=("$1")
    shift
  done
  OUT=$CASE_DIR/stdout
  ERR=$CASE_DIR/stderr
  (cd "$RUN_DIR" && PATH=$RUN_PATH exec "$FRESH_SESSION" "${options[@]}" "$KORRO" "$@") \
    </dev/null >"$OUT" 2>"$ERR" &
  KORRO_PID=$!
}

# await_file FILE: waits until FILE is not empty.
await_file() {
  within 60 test -s "$1" && return 0
  fail "$1 never appeared"
  return 1
}

is_stopped() { [[ $(ps -o stat= -p "$1") == T* ]]; }
not_stopped() { ! is_stopped "$1"; }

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

# sleeper_ssh: a stand-in ssh that writes the pid of its sleeper to `sleeper`
# and its own to ssh.pid, then waits for the sleeper: killing that ends ssh.
sleeper_ssh() {
  install_script ssh <<EOF
sleep 600 &
echo \$! >'$CASE_DIR/sleeper'
echo \$\$ >'$CASE_DIR/ssh.tmp' && mv '$CASE_DIR/ssh.tmp' '$CASE_DIR/ssh.pid'
wait
EOF
}

# trapping_ssh SPEC...: a stand-in ssh that writes its pid to ssh.pid and
# sleeps, catching the signals named: SIG notes SIG in the case's `caught` file
# and goes on, SIG=N exits with status N, as ssh does.
cat >"$E2E_ROOT/trapping.pl" <<'EOF'
my $dir = shift;
for my $spec (@ARGV) {
  my ($sig, $code) = split /=/, $spec;
  $SIG{$sig} = sub {
    exit $code if defined $code;
    open my $caught, '>>', "$dir/caught" or die "caught: $!";
    print $caught "$sig\n";
    close $caught;
  };
}
open my $pid, '>', "$dir/ssh.tmp" or die "ssh.tmp: $!";
print $pid "$$\n";
close $pid;
rename "$dir/ssh.tmp", "$dir/ssh.pid" or die "ssh.pid: $!";
sleep 600 while 1;
EOF
trapping_ssh() {
  install_script ssh <<EOF
exec perl '$E2E_ROOT/trapping.pl' '$CASE_DIR' $*
EOF
}

# Why korro cannot be the first process of a new PID namespace here, if it cannot.
pid_namespace_missing=''
if ((EUID != 0)); then
  pid_namespace_missing="PID namespaces need root"
elif ! unshare --pid --fork --mount-proc true 2>/dev/null; then
  pid_namespace_missing="unshare --pid --fork --mount-proc fails"
fi

begin_case "a parent that ignores SIGCHLD: detection and ssh still work"
if needs_real_git; then
  "$REAL_GIT" init -q "$RUN_DIR" && "$REAL_GIT" -C "$RUN_DIR" remote add korro "git@$HOST:acme/web.git"
  ignoring CHLD
  run build
  expect_silent_success
  expect_ssh_args "$DEST" build acme/web
fi
KORRO=$REAL_KORRO

# Signal | korro's status in the shell (128 + the number) | the command line;
# a command without a project is killed while git runs, the others while ssh
# runs. Every signal whose default action ends a process is passed on, the
# real-time ones too, and a fault that a process sent, which no fault of
# korro's own code can be.
KILL_TABLE=(
  "TERM 143 shell acme/web"
  "HUP 129 build acme/web"
  "INT 130 shell acme/web"
  "QUIT 131 build acme/web"
  "USR1 138 add-member acme key"
  "USR2 140 rebuild acme/web"
  "ALRM 142 build acme/web"
  "VTALRM 154 shell acme/web"
  "IO 157 rebuild acme/web"
  "PWR 158 build acme/web"
  "ABRT 134 add-member acme key"
  "RTMIN+2 164 build acme/web"
  "SEGV 139 build acme/web"
  "BUS 135 shell acme/web"
  "FPE 136 rebuild acme/web"
  "ILL 132 add-member acme key"
  "TRAP 133 build acme/web"
  "SYS 159 shell acme/web"
  "TERM 143 build"
  "HUP 129 rebuild"
  "INT 130 shell"
  "ALRM 142 build"
  "SEGV 139 rebuild"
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

# After detection, ssh's run finds the handlers that git's runs set up, where
# a run without detection sets none and takes the signals from its wait: the
# same signals reach ssh either way.
for row in "TERM 143" "USR1 138" "SEGV 139" "RTMIN+2 164"; do
  read -r sig want <<<"$row"
  begin_case "kill -$sig korro while ssh runs after detection: passed on, then korro ends by it"
  install_script git <<<"echo 'git@$HOST:acme/web.git'"
  sleeping_child ssh
  start_korro build
  await_file "$CASE_DIR/ssh.pid" && kill "-$sig" "$KORRO_PID"
  await_korro
  expect_status "$want"
  expect_stderr ''
  [[ -e $CASE_DIR/ssh.pid ]] && expect_gone "$CASE_DIR/ssh.pid"
done

# An alarm set before korro's exec fires in korro alone, sent by the kernel:
# it is still passed on, as it is korro's own.
begin_case "an alarm set before exec ends ssh, then korro by SIGALRM"
KORRO=$CASE_DIR/korro-alarmed
cat >"$KORRO" <<EOF
#!/bin/sh
exec perl -e 'alarm 1; exec { \$ARGV[0] } @ARGV or die "exec: \$!\\n"' '$REAL_KORRO' "\$@"
EOF
chmod 755 "$KORRO"
sleeping_child ssh
start_korro build acme/web
within 10 korro_ended || fail "korro did not end within seconds of its alarm"
await_korro
expect_status 142
[[ -e $CASE_DIR/ssh.pid ]] && expect_gone "$CASE_DIR/ssh.pid"
KORRO=$REAL_KORRO

# SIGKILL cannot be caught: the child learns of korro's end from the kernel,
# by the hang-up a closed terminal would send. posix_spawn (macOS) has no way
# to ask for it. gone PID: no such process, and no zombie left to reap.
gone() { ! [[ $(ps -o stat= -p "$1") == [^Z]* ]]; }
for words in "build acme/web" "build"; do
  read -r -a words <<<"$words"
  child=ssh
  ((${#words[@]} == 1)) && child=git
  begin_case "kill -KILL korro while $child runs: $child ends within a second"
  sleeping_child "$child"
  start_korro "${words[@]}"
  await_file "$CASE_DIR/$child.pid" && kill -KILL "$KORRO_PID"
  await_korro
  expect_status 137
  [[ -e $CASE_DIR/$child.pid ]] || continue
  child_pid=$(cat "$CASE_DIR/$child.pid")
  if [[ ${KORRO_STARTS_CHILDREN_WITH:-} == posix_spawn ]]; then
    kill -KILL "$child_pid"
    skip_case "posix_spawn gives the child no parent-death signal"
  elif ! within 1 gone "$child_pid"; then
    fail "$child outlived korro's SIGKILL"
    kill -KILL "$child_pid"
  fi
done

# A stop someone else makes and ends with SIGCONT: to ssh alone, or to korro
# and ssh in pid order, as suspend/resume tools send them. korro must not stop
# itself after ssh: stopped, it would never see ssh continued. After each signal
# korro gets a moment in which such a stop would show. Then the child ends (its
# sleeper is killed), and korro with it.
for row in "ssh" "korro ssh"; do
  begin_case "kill -STOP, then -CONT, to $row: korro is not left stopped"
  sleeper_ssh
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

# A third party's stop and continue to ssh alone, with korro in a process group
# of its own whose parent is outside it (a supervisor's child): there a stop
# takes effect, and korro follows ssh's. It must not be left stopped once ssh
# runs again and ends (third_party_stop.py).
begin_case "kill -TSTP, then -CONT, to ssh, korro in a group of its own: never left stopped (50 runs)"
install_script ssh <<<"exec python3 '$TESTS_DIR/e2e/third_party_stop.py' ssh '$CASE_DIR/pids'"
while IFS= read -r line; do fail "$line"; done < <(
  cd "$RUN_DIR" && PATH=$RUN_PATH python3 "$TESTS_DIR/e2e/third_party_stop.py" popen \
    "$CASE_DIR/pids" 50 "$(scaled 1)" "$KORRO" build acme/web 2>&1
)

# Stops while korro runs as a shell's job: in a session of its own a stop by
# default action is discarded. Who stops | by which signal | whether korro
# stops too | the child that stops | the command line (without a project ssh
# runs after detection, and finds the handlers of git's runs, where a run of
# ssh alone takes the signals from its wait). A SIGTSTP sent to korro stops
# ssh, then korro, and a SIGCONT to korro continues both. A git that stops
# itself while korro reads its output is followed, as ssh is, when the stop is
# job control; a SIGSTOP is left to whoever sent it.
STOP_TABLE=(
  "korro TSTP follows ssh build acme/web"
  "korro TSTP follows ssh build"
  "git TSTP follows git build"
  "git TTIN follows git build"
  "git TTOU follows git rebuild"
  "git STOP stays git build"
)
for row in "${STOP_TABLE[@]}"; do
  read -r who sig follows child words <<<"$row"
  read -r -a words <<<"$words"
  what="git stops itself by SIG$sig during detection"
  [[ $who == korro ]] && what="kill -$sig korro while ssh runs"
  ((${#words[@]} == 1)) && [[ $child == ssh ]] && what+=" after detection"
  begin_case "$what: korro $follows, and ends with $child"
  if [[ $child == git ]]; then
    install_script git <<EOF
echo \$\$ >'$CASE_DIR/git.tmp' && mv '$CASE_DIR/git.tmp' '$CASE_DIR/git.pid'
kill -$sig \$\$
echo 'git@$HOST:acme/web.git'
EOF
  else
    install_script git <<<"echo 'git@$HOST:acme/web.git'"
    sleeper_ssh
  fi
  start_korro --job "${words[@]}"
  if await_file "$CASE_DIR/$child.pid"; then
    child_pid=$(cat "$CASE_DIR/$child.pid")
    [[ $who == korro ]] && kill "-$sig" "$KORRO_PID"
    within 10 is_stopped "$child_pid" || fail "$child did not stop"
    if [[ $follows == follows ]]; then
      within 10 is_stopped "$KORRO_PID" || fail "korro did not stop with $child"
      kill -CONT "$KORRO_PID"
    else
      if within 1 is_stopped "$KORRO_PID"; then
        fail "korro stopped with $child"
        kill -CONT "$KORRO_PID"
      fi
      kill -CONT "$child_pid"
    fi
    if ! within 10 not_stopped "$child_pid"; then
      fail "$child was not continued"
      kill -CONT "$child_pid"
    fi
    [[ $child == ssh ]] && kill "$(cat "$CASE_DIR/sleeper")"
  fi
  await_korro
  expect_status 0
  expect_stderr ''
  [[ $child == git ]] && expect_ssh_args "$DEST" "${words[0]}" acme/web
done

# How korro ends after passing a signal on: by the signal that killed the
# child, else by the one it passed on, and without a core file. As the first
# process of a PID namespace, where the kernel discards a signal korro sends
# itself, with the status a shell would show for that signal. Where korro runs |
# what the stand-in ssh catches (trapping_ssh; - for nothing) | the signals sent
# to korro, each after the child caught the one before | korro's status.
END_TABLE=(
  "session INT INT,TERM 143"
  "session QUIT=255 QUIT 131"
  "pid1 TERM=255 TERM 143"
  "pid1 - TERM 143"
)
for row in "${END_TABLE[@]}"; do
  read -r where catches sent want <<<"$row"
  IFS=, read -r -a signals <<<"$sent"
  begin_case "$sent to korro ($where), ssh catching $catches: korro ends with status $want"
  KORRO=$REAL_KORRO
  if [[ $where == pid1 ]]; then
    if [[ -n $pid_namespace_missing ]]; then
      skip_case "$pid_namespace_missing"
      continue
    fi
    in_pid_namespace
  fi
  trapping_ssh "${catches#-}"
  start_korro --cores build acme/web
  if await_file "$CASE_DIR/ssh.pid"; then
    target=$KORRO_PID
    # In a namespace KORRO_PID is unshare, and korro its child.
    [[ $where == pid1 ]] && target=$(pgrep -P "$KORRO_PID")
    for sig in "${signals[@]}"; do
      kill "-$sig" "$target"
      [[ $sig == "${signals[-1]}" ]] || within 10 grep -qsx "$sig" "$CASE_DIR/caught" ||
        fail "ssh did not catch SIG$sig"
    done
  fi
  await_korro
  expect_status "$want"
  expect_stdout ''
  expect_stderr ''
  expect_no_core
  # A namespace's processes all end with its first.
  [[ $where == pid1 ]] || expect_gone "$CASE_DIR/ssh.pid"
done
KORRO=$REAL_KORRO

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
