#!/usr/bin/env bash
# Windows only (korro.exe under wine): the desktop-launch check, program lookup
# with PATHEXT and the current-directory refusal, 32-bit exit codes, the guard
# for batch files, which cmd.exe would otherwise read as commands, korro staying
# through a console Ctrl-C while ssh runs, and ssh ending with korro when korro
# is killed.
# seconds: 16
# shellcheck source=SCRIPTDIR/lib.sh
source "$(dirname "$0")/lib.sh"
# shellcheck source=SCRIPTDIR/texts.sh
source "$(dirname "$0")/texts.sh"

DEST=git@$HOST
DESKTOP_NOTICE=$'This is a command line tool.\n\nYou need to open cmd.exe and run it from there.\n'

if ! is_windows; then
  begin_case "Windows behaviour"
  skip_case "runs only against korro.exe under wine"
  finish
  exit
fi

: "${KORRO_EXE:?KORRO_EXE must name korro.exe}" "${EXPLORER_STUB:?}" "${WINE_RUN:?}" "${WINEPREFIX:?}"

# run_from_parent LAUNCHER WORD...: korro.exe started by the launcher stand-in
# (a Windows parent process) instead of from Linux; sets ELAPSED_MS, and
# AFTER_OUTPUT_MS: from the first byte on standard error to the end, which
# leaves out wine's start, the slow part on a busy machine.
run_from_parent() {
  local launcher=$1 saved=$KORRO start end watcher
  shift
  KORRO=$CASE_DIR/run-from-parent
  printf '#!/bin/sh\nexec "%s" --prefix "%s" "%s" "%s" "$@"\n' \
    "$WINE_RUN" "$WINEPREFIX" "$launcher" "$(native_path "$KORRO_EXE")" >"$KORRO"
  chmod 755 "$KORRO"
  rm -f "$CASE_DIR/stderr" "$CASE_DIR/output-seen"
  (within 60 test -s "$CASE_DIR/stderr" && date +%s%N >"$CASE_DIR/output-seen") &
  watcher=$!
  start=$(date +%s%N)
  run "$@"
  end=$(date +%s%N)
  kill "$watcher" 2>/dev/null
  wait "$watcher" 2>/dev/null
  ELAPSED_MS=$(((end - start) / 1000000))
  AFTER_OUTPUT_MS=-1
  [[ -s $CASE_DIR/output-seen ]] && AFTER_OUTPUT_MS=$(((end - $(cat "$CASE_DIR/output-seen")) / 1000000))
  KORRO=$saved
}

begin_case "started by explorer.exe: the notice, a 5-second wait, status 1, nothing run"
run_from_parent "$EXPLORER_STUB" build acme/web
expect_status 1
expect_stderr "$DESKTOP_NOTICE"
expect_stdout ''
expect_no_ssh
((ELAPSED_MS >= 5000)) || fail "returned after ${ELAPSED_MS} ms, before the 5-second wait"
# The notice comes first, then the wait: from the notice to the end 5 s and
# what korro's exit takes. A wait of 6 s cannot pass; the check of the notice
# may lag by a poll, some 20 ms.
((AFTER_OUTPUT_MS >= 4900 && AFTER_OUTPUT_MS < 5800)) ||
  fail "ended ${AFTER_OUTPUT_MS} ms after the notice, not 5 seconds"

begin_case "started by another Windows parent (Explorer.exe, other case): runs normally"
cp "$EXPLORER_STUB" "$CASE_DIR/Explorer.exe"
run_from_parent "$CASE_DIR/Explorer.exe" build acme/web
expect_silent_success
expect_ssh_args "$DEST" build acme/web

# Inside a job korro's own job for ssh is a nested one; where the system allows
# none, ssh runs without it. Either way it runs.
begin_case "started inside a job by its parent: ssh runs"
cp "$EXPLORER_STUB" "$CASE_DIR/launcher.exe"
LAUNCH_IN_JOB=1 run_from_parent "$CASE_DIR/launcher.exe" build acme/web
expect_silent_success
expect_ssh_args "$DEST" build acme/web

# Exit codes are 32 bits wide on Windows; wine folds large ones on the way to
# Linux, so the check is korro's own text.
for code in 255 65535 65536 3221225477; do
  begin_case "ssh exit code $code"
  text=$(printf 'exit status %d' "$code")
  ((code >= 65536)) && text=$(printf 'exit status 0x%x' "$code")
  STUB_EXIT=$code run build acme/web
  expect_failure_with_usage "$text" "$BUILD_USAGE"
done

begin_case "ssh.exe in the current directory shadows the search path: refused"
cp "$STUB_RECORDER" "$RUN_DIR/ssh.exe"
run build acme/web
expect_failure_with_usage \
  'exec: "ssh": cannot run executable found relative to current directory' "$BUILD_USAGE"
expect_no_ssh

begin_case "NoDefaultCurrentDirectoryInExePath set (empty): the current directory is not searched"
cp "$STUB_RECORDER" "$RUN_DIR/ssh.exe"
remove_stub ssh
NoDefaultCurrentDirectoryInExePath='' run build acme/web
expect_failure_with_usage 'exec: "ssh": executable file not found in %PATH%' "$BUILD_USAGE"
install_stub ssh
NoDefaultCurrentDirectoryInExePath='' run build acme/web
expect_silent_success
expect_ssh_args "$DEST" build acme/web

begin_case "the search path as the current directory: the same file, so it runs"
(cd "$RUN_DIR" && mv "$STUB_BIN/ssh.exe" .)
WINEPATH=$(native_path "$RUN_DIR") run build acme/web
expect_silent_success
expect_ssh_args "$DEST" build acme/web

# ssh.exe is not a program here, so the file tried shows in the error.
begin_case "PATHEXT unset: ssh.com before ssh.exe; PATHEXT=EXE;.Bat: .exe only"
cp "$STUB_RECORDER" "$STUB_BIN/ssh.com"
printf 'not a program' >"$STUB_BIN/ssh.exe"
run build acme/web
expect_silent_success
expect_ssh_args "$DEST" build acme/web
: >"$RECORD_PATH"
PATHEXT='EXE;.Bat' run build acme/web
expect_status 1
if ! grep -q "^fork/exec $(native_path "$STUB_BIN/ssh.exe" | sed 's/\\/\\\\/g'): ." "$OUT"; then
  fail "no fork/exec error for ssh.exe"
  cat "$OUT" >&2
fi
expect_no_ssh

# ssh.bat forwards its arguments to the recorder, as a wrapper script would.
install_batch_ssh() {
  remove_stub ssh
  cp "$STUB_RECORDER" "$CASE_DIR/recorder.exe"
  printf '@"%s" %%*\r\n' "$(native_path "$CASE_DIR/recorder.exe")" >"$STUB_BIN/ssh.bat"
}

begin_case "ssh.bat: arguments cmd.exe would otherwise act on arrive unchanged"
install_batch_ssh
run add-member 'acme&co' 'ssh-ed25519 AAAA+/= me@host (laptop) | x > y ^ z'
expect_silent_success
expect_ssh_args "$DEST" add-member 'acme&co' 'ssh-ed25519 AAAA+/= me@host (laptop) | x > y ^ z'

# A project text from the command line or from a remote URL must not become a
# command for cmd.exe: korro refuses to start the batch file at all.
for project in 'acme/web"&echo INJECTED>MARKER&rem ' 'acme/%COMSPEC%' 'acme/web!x!'; do
  begin_case "ssh.bat: injection attempt $project is refused, nothing runs"
  install_batch_ssh
  marker=$(native_path "$CASE_DIR/injected")
  project=${project//MARKER/$marker}
  run build "$project"
  bat=$(native_path "$STUB_BIN/ssh.bat")
  quoted=$(printf '%s' "$project" | sed 's/[\\"]/\\&/g')
  expect_failure_with_usage \
    "exec: \"ssh\": $bat is a batch file and the argument \"$quoted\" cannot be passed to it safely" \
    "$BUILD_USAGE"
  expect_no_ssh
  [[ ! -e $CASE_DIR/injected ]] || fail "the injected command ran"
done

# A name Windows opens as ssh.bat must get the batch-file rules too.
for pathext in '.BAT.' '.bat ' '.Bat. .'; do
  begin_case "PATHEXT=\"$pathext\": ssh.bat is still run as a batch file"
  install_batch_ssh
  PATHEXT=$pathext run add-member 'acme&co' 'key (x) | y'
  expect_silent_success
  expect_ssh_args "$DEST" add-member 'acme&co' 'key (x) | y'
  : >"$RECORD_PATH"
  PATHEXT=$pathext run build 'acme/%COMSPEC%'
  expect_failure_with_usage "exec: \"ssh\": $(native_path "$STUB_BIN/ssh.bat") is a batch file \
and the argument \"acme/%COMSPEC%\" cannot be passed to it safely" "$BUILD_USAGE"
  expect_no_ssh
done

# cmd.exe runs nothing from a line over 8191 characters and still exits with 0,
# which would pass for ssh's success.
begin_case "ssh.bat: a command line longer than cmd.exe accepts is refused, nothing runs"
install_batch_ssh
key=$(printf 'k%.0s' {1..9000})
bat=$(native_path "$STUB_BIN/ssh.bat")
line="cmd.exe /d /e:ON /v:OFF /s /c \"\"$bat\" \"$DEST\" \"add-member\" \"acme\" \"$key\"\""
run add-member acme "$key"
expect_failure_with_usage "exec: \"ssh\": $bat is a batch file and its command line would be \
${#line} characters long, more than the 8191 cmd.exe accepts" "$ADD_MEMBER_USAGE"
expect_no_ssh

# Ctrl-C and Ctrl-Break go to every process on the console. The launcher gives
# korro a console and sends the event once ssh has started; the stand-in
# records it and finishes its run, and korro must still be there to report the
# status ssh ends with. wine refuses to send Ctrl-Break (the launcher's 122).
for event in 0:ctrl-c 1:ctrl-break; do
  begin_case "${event#*:} while ssh runs: korro stays and reports ssh's exit status"
  cp "$EXPLORER_STUB" "$CASE_DIR/launcher.exe"
  LAUNCH_CTRL_EVENT=${event%%:*} LAUNCH_CTRL_AFTER=$(native_path "$RECORD_PATH") \
    STUB_SLEEP_MS=2000 STUB_EXIT=7 run_from_parent "$CASE_DIR/launcher.exe" build acme/web
  if ((STATUS == 122)); then
    skip_case "the system does not send it here: $(grep -o "launcher: .*" "$ERR" | tr -d "\r")"
    continue
  fi
  expect_failure_with_usage "exit status 7" "$BUILD_USAGE"
  # shellcheck disable=SC2034 # expect_record reads them by name
  build_call=("$DEST" build acme/web) event_call=("${event#*:}") slept_call=(slept)
  expect_record "$RECORD_PATH" build_call event_call slept_call
done

# Linux ids of this case's ssh processes: wine hands every Windows process the
# environment it started with, so a mark set for korro is on ssh too, and shows
# a process's Windows command line as its Linux one.
ssh_pids() {
  local p
  for p in /proc/[0-9]*; do
    if tr '\0' '\n' 2>/dev/null <"$p/environ" | grep -qxF "KORRO_CASE_MARK=$CASE_DIR" &&
      [[ $(tr '\0' '\n' 2>/dev/null <"$p/cmdline" | head -n1) == ssh ]]; then
      printf '%s\n' "${p#/proc/}"
    fi
  done
}

# wait_gone PID: waits until the process has ended (false after a minute, scaled).
wait_gone() { within 60 test ! -e "/proc/$1"; }

# The stand-in ssh sleeps 20 s and then records "slept"; korro is killed (the
# Linux process of korro.exe, so it gets no chance to clean up) while it waits.
begin_case "korro killed while ssh runs: ssh ends too"
OUT=$CASE_DIR/stdout
(cd "$RUN_DIR" && KORRO_CASE_MARK=$CASE_DIR STUB_SLEEP_MS=20000 exec "$KORRO" build acme/web) \
  </dev/null >"$OUT" 2>&1 &
korro_pid=$!
within 60 test -s "$RECORD_PATH"
pids=$(ssh_pids)
if [[ ! -s $RECORD_PATH || -z $pids ]]; then
  fail "ssh did not start"
  cat "$OUT" >&2
fi
kill -KILL "$korro_pid"
wait "$korro_pid" 2>/dev/null
for pid in $pids; do
  if ! wait_gone "$pid"; then
    fail "ssh (process $pid) still runs a minute after korro was killed"
    kill -KILL "$pid"
  fi
done
expect_ssh_args "$DEST" build acme/web

finish
