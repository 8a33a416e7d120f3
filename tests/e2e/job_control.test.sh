#!/usr/bin/env bash
# korro in a person's terminal: an interactive bash with job control in tmux.
# ssh's escape ~ then Ctrl-Z stops the job and `fg` resumes the same remote
# session (the real OpenSSH against the loopback sshd); a stand-in ssh that
# stops itself the way ssh does is followed the same way; Ctrl-C reaches the
# child once and ends both, Ctrl-\ without a core file. The terminal's settings
# are the same afterwards, also after a signal killed the real ssh. A third
# party's stop and continue of ssh never leave korro stopped. A terminal that
# goes away while korro leads its session ends korro and the real ssh.
# seconds: 18
# shellcheck source-path=SCRIPTDIR
source "$(dirname "$0")/lib.sh"
posix_only "POSIX job control"
source "$(dirname "$0")/../../scripts/lib/loopback_service.sh"

if ! command -v tmux >/dev/null; then
  begin_case "${0##*/}"
  fail "tmux is not installed (Debian package tmux)"
  finish
  exit
fi

service_root=$(mktemp -d)
chmod 0711 "$service_root"
TMUX_SOCKET=korro-jobs-$$
# shellcheck source=SCRIPTDIR/tmux.sh
source "$TESTS_DIR/e2e/tmux.sh"
trap 'T kill-server 2>/dev/null; loopback_service_stop; rm -rf "$service_root" "$E2E_ROOT"' EXIT
trap 'exit 1' INT TERM HUP
loopback_service_start "$service_root" "$HOST" || exit 1

# No timeout wraps korro here: timeout does not stop with its child, so the
# shell would never see the job stop. Every step waits a few seconds at most,
# and the tmux server, with everything in it, ends with the test.

# A fresh terminal with an interactive bash for each case, in the case's
# directory; korro is typed with its full path. A terminal that never shows
# its prompt fails the case.
new_terminal() {
  fresh_server
  T new-session -d -s t -x 200 -y 50 -c "$RUN_DIR" env -i HOME="$HOME" TERM=xterm LC_ALL=C.UTF-8 \
    PATH="$ORIG_PATH" PS1='PROMPT> ' bash --norc --noprofile -i
  step "bash starts in the terminal" '^PROMPT> $'
}

# type_line TEXT: types TEXT literally, then Enter.
type_line() {
  T send-keys -t t -l "$1"
  T send-keys -t t Enter
}

# step WHAT REGEX [SECONDS]: the screen shows REGEX in time; otherwise the case
# fails with the screen, and its remaining steps are skipped.
step() {
  wait_for "$2" "${3:-5}" && return 0
  fail "$1; the screen:$NL$(screen | sed '/^$/d; s/^/    | /')"
  return 1
}

# The settings the terminal has now, written to FILE by the shell in it. The
# file itself shows the command ran: the bare prompt may still be on the screen
# from before the keys arrived.
save_settings() {
  rm -f "$1"
  type_line "stty -g >'$1'"
  within 20 test -s "$1" && return 0
  fail "the shell did not save the terminal's settings; the screen:$NL$(screen | sed '/^$/d; s/^/    | /')"
  return 1
}

expect_same_settings() {
  if ! cmp -s "$CASE_DIR/before" "$CASE_DIR/after"; then
    fail "the terminal's settings changed: $(cat "$CASE_DIR/before") -> $(cat "$CASE_DIR/after")"
  fi
}

# stopped_and_back: the job is reported stopped and the shell runs commands.
stopped_and_back() {
  step "the shell reports the job stopped" 'Stopped' &&
    type_line "echo \"alive \$((6 * 7))\"" &&
    step "the shell runs a command while the job is stopped" '^alive 42'
}

# --- the real ssh: ~ Ctrl-Z, then fg ----------------------------------------------
begin_case "real ssh: ~ Ctrl-Z stops korro's job, fg resumes the same remote session"
requests_before=$(wc -l <"$LOOPBACK_LOG")
if new_terminal && save_settings "$CASE_DIR/before"; then
  type_line "PATH=$LOOPBACK_BIN:\$PATH $KORRO shell interactive/7"
  if step "the remote session starts" '^remote ready' 20; then
    T send-keys -t t Enter '~' C-z
    if stopped_and_back; then
      type_line fg
      type_line hello
      if step "fg resumes the remote session" '^remote got: hello'; then
        type_line quit
        step "korro reports the remote status" '^Error: exit status 7' &&
          type_line 'echo "status=$?"' &&
          step "korro ends with status 1" '^status=1$' &&
          save_settings "$CASE_DIR/after" &&
          expect_same_settings
      fi
    fi
  fi
fi
got=$(tail -n +$((requests_before + 1)) "$LOOPBACK_LOG")
[[ $got == "tty=yes${TAB}shell interactive/7" ]] ||
  fail "the service received other than one session: $got"

# --- the real ssh killed: the terminal comes back as it was ----------------------
# ssh sets the terminal raw for the remote shell and cannot put it back when a
# signal kills it; the shell restores it only after a job that a signal ended,
# and korro exits. korro restores it before it reports, so that its own lines
# start at the left margin.
for sig in KILL USR1; do
  begin_case "real ssh killed by SIG$sig in a shell session: the terminal's settings come back"
  if new_terminal && save_settings "$CASE_DIR/before"; then
    type_line "PATH=$LOOPBACK_BIN:\$PATH $KORRO shell interactive/0; echo \"status=\$?\""
    if step "the remote session starts" '^remote ready' 20; then
      shell_pid=$(T display-message -p -t t '#{pane_pid}')
      korro_pid=$(pgrep -P "$shell_pid")
      kill "-$sig" "$(pgrep -P "$korro_pid")"
      step "korro reports ssh's end at the left margin" '^Error: signal: ' &&
        step "korro ends with status 1" '^status=1$' &&
        save_settings "$CASE_DIR/after" &&
        expect_same_settings
    fi
  fi
done

# --- a stand-in that leaves raw mode and stops itself, as ssh does ----------------
begin_case "a child that stops itself stops korro's job; fg continues it"
install_script ssh <<'EOF'
saved=$(stty -g)
stty raw -echo
printf 'stand-in raw\r\n'
stty "$saved"
kill -TSTP $$
stty raw -echo
printf 'stand-in resumed\r\n'
key=$(dd bs=1 count=1 2>/dev/null)
stty "$saved"
printf 'stand-in read %s\n' "$key"
exit 3
EOF
if new_terminal && save_settings "$CASE_DIR/before"; then
  type_line "PATH=$STUB_BIN:\$PATH $KORRO shell acme/web"
  if step "the stand-in starts" '^stand-in raw' && stopped_and_back; then
    type_line fg
    if step "fg continues the stand-in" '^stand-in resumed'; then
      T send-keys -t t x
      step "the stand-in reads from the terminal" '^stand-in read x' &&
        type_line 'echo "status=$?"' &&
        step "korro reports the child's status" '^status=1$' &&
        save_settings "$CASE_DIR/after" &&
        expect_same_settings
    fi
  fi
fi

# --- a third party's stop and continue of ssh, inside a job of the shell ---------
# bash -c makes korro's group a job of the interactive shell, whose parent is
# outside it: the stop takes effect and korro follows ssh's. Once someone
# continues ssh and it ends, korro must end too (third_party_stop.py, which
# also sends the signals). Each run appends korro's status to `done`.
begin_case "kill -TSTP, then -CONT, to ssh in a shell's job: korro is never left stopped (50 runs)"
install_script ssh <<<"exec python3 '$TESTS_DIR/e2e/third_party_stop.py' ssh '$CASE_DIR/pids'"
if new_terminal; then
  type_line "for i in \$(seq 50); do bash -c 'PATH=$STUB_BIN:\$PATH $KORRO build acme/web; \
echo \$? >>$CASE_DIR/done'; done; echo 'loop ended'"
  while IFS= read -r line; do fail "$line"; done < <(
    python3 "$TESTS_DIR/e2e/third_party_stop.py" count "$CASE_DIR/pids" 50 "$(scaled 1)" \
      "$CASE_DIR/done" 2>&1
  )
  ((CASE_FAILED)) || step "the shell runs all 50" '^loop ended'
  failed_runs=$(grep -cvx 0 "$CASE_DIR/done")
  ((failed_runs == 0)) || fail "$failed_runs runs of korro did not end with status 0"
fi

# --- Ctrl-C and Ctrl-\: one delivery, both end -----------------------------------
# The terminal sends the signal to the whole foreground group, ssh included;
# korro must not pass on a second one. The stand-in counts what it gets,
# allowing a moment for a second one, then ends as ssh does. With core files
# allowed, ending by SIGQUIT as ssh did leaves none in the current directory.
for row in "C-c INT 130" "C-\\ QUIT 131"; do
  read -r key sig want <<<"$row"
  begin_case "$key reaches the child once and ends korro by SIG$sig"
  install_script ssh <<EOF
trap 'echo $sig >>"$CASE_DIR/signals"' $sig
echo 'stand-in waiting'
sleep 600 &
wait \$!
sleep 1
kill \$! 2>/dev/null
exit 255
EOF
  if new_terminal && save_settings "$CASE_DIR/before"; then
    type_line "ulimit -c hard && PATH=$STUB_BIN:\$PATH $KORRO build acme/web"
    if step "the stand-in starts" '^stand-in waiting'; then
      T send-keys -t t "$key"
      type_line 'echo "status=$?"'
      step "korro ends by SIG$sig" "^status=$want\$" &&
        save_settings "$CASE_DIR/after" &&
        expect_same_settings
      received=$(wc -l 2>/dev/null <"$CASE_DIR/signals")
      ((received == 1)) || fail "the child got SIG$sig $received times"
      expect_no_core
    fi
  fi
done

# --- the terminal goes away while korro leads the session -------------------------
# A shell's -c that execs korro makes it the session leader: the hang-up then
# reaches korro alone, and ssh only through korro. korro itself is the command
# of a tmux window that is killed, and of a pty whose master is closed.

# ended PID: no process PID runs (a zombie has ended).
ended() { ! [[ $(ps -o stat= -p "$1") == [^Z]* ]]; }

all_ended() {
  local pid
  for pid in "$@"; do ended "$pid" || return 1; done
}

# expect_ended PID...: these processes all end within seconds; those that do
# not are named, then killed.
expect_ended() {
  within 10 all_ended "$@" && return 0
  local pid
  for pid in "$@"; do
    ended "$pid" || fail "process $pid ($(ps -o args= -p "$pid")) still runs after the hang-up"
  done
  for pid in "$@"; do ended "$pid" || kill -KILL "$pid"; done
}

# The window's command, run without a shell: korro with the real ssh first on PATH.
KORRO_SESSION=(env -i HOME="$HOME" TERM=xterm LC_ALL=C.UTF-8 PATH="$LOOPBACK_BIN:$ORIG_PATH"
  "$KORRO" shell interactive/0)

begin_case "a killed tmux window whose command is korro ends korro and the real ssh"
if new_terminal; then
  # "t:" names the session, so the window takes its next free index; a bare
  # "t" may resolve to the session's current window, and that index is taken.
  T new-window -t t: -n kw -c "$RUN_DIR" "${KORRO_SESSION[@]}"
  if step "the remote session starts" '^remote ready' 20; then
    korro_pid=$(T display-message -p -t t:kw '#{pane_pid}')
    ssh_pid=$(pgrep -P "$korro_pid")
    T kill-window -t t:kw
    expect_ended "$korro_pid" "$ssh_pid"
  fi
fi

# pty.fork makes the child a session leader on a new pty; the driver prints its
# pid, then "ready" once the remote session is there, and closes the master
# when told to.
cat >"$E2E_ROOT/pty_leader.py" <<'EOF'
import os, pty, sys

pid, master = pty.fork()
if pid == 0:
    os.execvp(sys.argv[1], sys.argv[1:])
print(pid, flush=True)
seen = b""
while b"remote ready" not in seen:
    try:
        chunk = os.read(master, 4096)
    except OSError:
        break
    if not chunk:
        break
    seen += chunk
print("ready" if b"remote ready" in seen else "ended", flush=True)
sys.stdin.readline()
os.close(master)
EOF

begin_case "a closed pty whose session korro leads ends korro and the real ssh"
coproc LEADER { cd "$RUN_DIR" && exec python3 "$E2E_ROOT/pty_leader.py" "${KORRO_SESSION[@]}"; }
# shellcheck disable=SC2153 # coproc sets LEADER_PID, and unsets it once the driver ends
leader_pid=$LEADER_PID
korro_pid='' state=''
read -r -t "$(scaled 10)" -u "${LEADER[0]}" korro_pid
read -r -t "$(scaled 20)" -u "${LEADER[0]}" state
if [[ $state == ready ]]; then
  ssh_pid=$(pgrep -P "$korro_pid")
  echo close >&"${LEADER[1]}"
  expect_ended "$korro_pid" "$ssh_pid"
else
  fail "the remote session did not start (driver: ${state:-nothing})"
  [[ -n $korro_pid ]] && kill -KILL "$korro_pid"
fi
wait "$leader_pid"

# The sender decides, not the signal: the same Ctrl-C, with the child moved to
# a session of its own so that only korro receives it, is still not passed on
# (in the cases above the two deliveries would mostly merge into one). korro
# waits for the child and then ends by it.
begin_case "a terminal's SIGINT that reached korro alone is not passed on"
install_script ssh <<EOF
exec setsid sh -c '
trap "echo INT >>\"$CASE_DIR/interrupts\"" INT
echo "stand-in alone"
sleep 2
echo "stand-in done"'
EOF
if new_terminal; then
  type_line "PATH=$STUB_BIN:\$PATH $KORRO build acme/web"
  if step "the stand-in starts" '^stand-in alone'; then
    T send-keys -t t C-c
    step "korro waits for the child" 'stand-in done' &&
      type_line 'echo "status=$?"' &&
      step "korro ends by SIGINT" '^status=130$'
    [[ -e $CASE_DIR/interrupts ]] && fail "korro passed the terminal's SIGINT on to the child"
  fi
fi

finish
