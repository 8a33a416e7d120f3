#!/usr/bin/env bash
# Hostile input end to end: bytes a terminal would act on and bytes that are no
# UTF-8 in every position of a command line, the largest argument and the most
# arguments the system passes, empty words, a huge remote URL, thousands of
# remotes, children killed mid-run, standard streams closed or full. Nothing
# may crash, hang, leave a child behind or write a file.
# shellcheck source=SCRIPTDIR/lib.sh
source "$(dirname "$0")/lib.sh"
# shellcheck source=SCRIPTDIR/texts.sh
source "$(dirname "$0")/texts.sh"

DEST=git@$HOST
NO_REMOTE="project not specified and couldn't detect from git: no git remote found pointing to $HOST (expected format: git@$HOST:org/project)"
NOT_IN_REPO="project not specified and couldn't detect from git: not in a git repository"

if is_windows; then
  begin_case "hostile input"
  skip_case "POSIX argument vectors, signals and descriptors"
  finish
  exit
fi

# A sanitizer report or a crash must never pass as an expected failure.
expect_no_crash() {
  if grep -qE 'Sanitizer|runtime error:|Segmentation fault|core dumped' "$ERR"; then
    fail "crash or sanitizer report:"
    head -20 "$ERR" | sed 's/^/    /' >&2
  fi
}

# --- bytes a terminal acts on, and bytes that are no UTF-8 ----------------------
# Rows: the word | its %q form | %q of its first character | its form in a
# help-topic list (backquotes where they can hold it).
HOSTILE=(
  $'\xff' '"\xff"' "'\\ufffd'" '["\xff"]'
  $'\e[31mred' '"\x1b[31mred"' "'\\x1b'" '["\x1b[31mred"]'
  $'\e]0;owned\a' '"\x1b]0;owned\a"' "'\\x1b'" '["\x1b]0;owned\a"]'
  $'\u009b2J' '"\u009b2J"' "'\\u009b'" '["\u009b2J"]'
  $'\x9b2J' '"\x9b2J"' "'\\ufffd'" '["\x9b2J"]'
  $'ok\xc3' '"ok\xc3"' "'o'" '["ok\xc3"]'
  $'\xed\xa0\x80' '"\xed\xa0\x80"' "'\\ufffd'" '["\xed\xa0\x80"]'
  $'\xc0\xaf' '"\xc0\xaf"' "'\\ufffd'" '["\xc0\xaf"]'
  $'\r' '"\r"' "'\\r'" '["\r"]'
  $'a\nb' '"a\nb"' "'a'" '["a\nb"]'
  $'\x7f' '"\x7f"' "'\\x7f'" '["\x7f"]'
  $'\u202e' '"\u202e"' "'\\u202e'" $'[`\u202e`]'
)

# The answer to the first word, with descriptions, as a fresh run gives it.
begin_case "baseline: completion of the first word"
run __complete ''
FIRST_WORD_ANSWER=$(cat "$OUT")
expect_status 0

for ((i = 0; i < ${#HOSTILE[@]}; i += 4)); do
  w=${HOSTILE[i]} q=${HOSTILE[i + 1]} r=${HOSTILE[i + 2]} topic=${HOSTILE[i + 3]}
  label=$(printf '%q' "$w")

  begin_case "hostile word $label as a command, flag value, flag name and argument"
  message="unknown command $q for \"korro\""
  run "$w"
  expect_status 1
  expect_stderr "Error: $message${NL}Run 'korro --help' for usage.$NL"
  expect_stdout "$message$NL"
  run build --help="$w"
  expect_failure_with_usage \
    "invalid argument $q for \"-h, --help\" flag: parseBool: parsing $q: invalid syntax" "$BUILD_USAGE"
  # The flag's own text after "-" and "--" is shown as typed (%s).
  run build "-$w"
  expect_failure_with_usage "unknown shorthand flag: $r in -$w" "$BUILD_USAGE"
  run build "--$w"
  expect_failure_with_usage "unknown flag: --$w" "$BUILD_USAGE"
  run completion bash "$w"
  expect_failure_with_usage "unknown command $q for \"korro completion bash\"" "$BASH_USAGE"
  run help "$w"
  expect_status 0
  expect_stdout ''
  expect_stderr "Unknown help topic $topic$NL$ROOT_USAGE_NO_FLAGS"
  expect_no_ssh

  begin_case "hostile word $label reaches ssh unchanged"
  run add-member "$w" "$w"
  expect_silent_success
  expect_ssh_args "$DEST" add-member "$w" "$w"
  : >"$RECORD_PATH"
  run shell "$w" "$w"
  expect_silent_success
  expect_ssh_args -t "$DEST" shell "$w" "$w"

  begin_case "hostile word $label in completion requests"
  run __complete "$w"
  expect_status 0
  expect_stdout ":4$NL"
  run __complete "$w" ''
  expect_status 0
  expect_stdout ":0$NL"
  expect_stderr "[Debug] [Error] unable to find a command for arguments: [$w]$NL$(
    )Completion ended with directive: ShellCompDirectiveDefault$NL"
  run __complete build "--$w="
  expect_status 0
  expect_stdout ":0$NL"
  expect_stderr "[Debug] [Error] Subcommand 'build' does not support flag '$w'$NL$(
    )Completion ended with directive: ShellCompDirectiveDefault$NL"
  KORRO_COMPLETION_DESCRIPTIONS=$w run __complete ''
  expect_status 0
  expect_stdout "$FIRST_WORD_ANSWER$NL"
  expect_no_ssh

  begin_case "hostile word $label inside a remote URL"
  if needs_real_git; then
    "$REAL_GIT" init -q "$RUN_DIR"
    "$REAL_GIT" -C "$RUN_DIR" config remote.korro.url "git@$HOST:acme/${w}x"
    run rebuild
    expect_silent_success
    expect_ssh_args "$DEST" rebuild "acme/${w}x"
  fi
done

# --- empty words ------------------------------------------------------------------
# Rows: words (as %q text) | status | standard output | ssh's arguments (%q text,
# "-" for no ssh run).
EMPTY_TABLE=(
  "''" 0 "$ROOT_HELP" -
  "'' '' ''" 0 "$ROOT_HELP" -
  "-- ''" 0 "$ROOT_HELP" -
  "'' build ''" 0 '' "$DEST build ''"
  "build ''" 0 '' "$DEST build ''"
  "build '' ''" 0 '' "$DEST build ''"
  "build -- ''" 0 '' "$DEST build ''"
  "shell '' '' ''" 0 '' "-t $DEST shell ''"
  "add-member '' ''" 0 '' "$DEST add-member '' ''"
  "completion ''" 0 "$COMPLETION_HELP" -
  "completion bash ''" 1 "unknown command \"\" for \"korro completion bash\"$NL" -
  "__complete ''" 0 "$FIRST_WORD_ANSWER$NL" -
  "__complete '' ''" 0 ":0$NL" -
  "__complete build '' ''" 0 ":0$NL" -
  "__complete completion '' ''" 0 ":4$NL" -
  "__completeNoDesc '' '' '' ''" 0 ":0$NL" -
)
words=() ssh_words=()
for ((i = 0; i < ${#EMPTY_TABLE[@]}; i += 4)); do
  eval "words=(${EMPTY_TABLE[i]})"
  begin_case "empty words: korro ${EMPTY_TABLE[i]}"
  run "${words[@]}"
  expect_status "${EMPTY_TABLE[i + 1]}"
  expect_stdout "${EMPTY_TABLE[i + 2]}"
  if [[ ${EMPTY_TABLE[i + 3]} == - ]]; then
    expect_no_ssh
  else
    eval "ssh_words=(${EMPTY_TABLE[i + 3]})"
    expect_ssh_args "${ssh_words[@]}"
  fi
done

# --- sizes ------------------------------------------------------------------------
# Linux takes one argument of at most MAX_ARG_STRLEN (131072) bytes, its NUL
# included.
BIG=$(head -c 131071 /dev/zero | tr '\0' x)

begin_case "the largest argument the system passes"
run build "$BIG" "$BIG"
expect_silent_success
expect_ssh_args "$DEST" build "$BIG" "$BIG"
run "$BIG"
expect_status 1
expect_stdout "unknown command \"$BIG\" for \"korro\"$NL"
run __complete build "$BIG"
expect_status 0
expect_stdout ":0$NL"
# One byte more and the system refuses to start the program at all.
run build "${BIG}x"
if ((STATUS != 126)); then fail "an argument of 131072 bytes was passed (status $STATUS)"; fi

# cpu_ms WORD...: runs korro like `run` and sets CPU_MS to the CPU time used
# (user and system, milliseconds) by korro and the exec that starts it.
cpu_ms() {
  local TIMEFORMAT='%3U %3S' user sys
  { time run "$@"; } 2>"$CASE_DIR/time"
  read -r user sys < <(tail -n 1 "$CASE_DIR/time")
  CPU_MS=$((10#${user/./} + 10#${sys/./}))
}

# Rows: the words before the many "a" words | status | standard output (a
# format for the number of arguments)
MANY_TABLE=(
  build 0 ''
  "build --" 0 ''
  x 1 'unknown command "x" for "korro"\n'
  add-member 1 'accepts 2 arg(s), received %d\n'
  help 0 ''
  "__complete build" 0 ':0\n'
)
mapfile -t FEW < <(yes a | head -n 10000)
mapfile -t MANY < <(yes a | head -n 100000)
for ((i = 0; i < ${#MANY_TABLE[@]}; i += 3)); do
  read -r -a head <<<"${MANY_TABLE[i]}"
  begin_case "100000 arguments after korro ${MANY_TABLE[i]}: linear time"
  cpu_ms "${head[@]}" "${FEW[@]}"
  few_ms=$CPU_MS
  cpu_ms "${head[@]}" "${MANY[@]}"
  many_ms=$CPU_MS
  expect_status "${MANY_TABLE[i + 1]}"
  # shellcheck disable=SC2059 # the row holds the format
  printf -v expected "${MANY_TABLE[i + 2]}" 100000
  expect_stdout "$expected"
  printf '  # korro %s: 10000 arguments %d ms, 100000 arguments %d ms of CPU\n' \
    "${MANY_TABLE[i]}" "$few_ms" "$many_ms"
  # Quadratic work would take a hundred times as long; allow for noise.
  if ((many_ms > 25 * few_ms + 200)); then
    fail "not linear: ${few_ms} ms for 10000 arguments, ${many_ms} ms for 100000"
  fi
done

# --- detection against huge and many remotes ---------------------------------------
# url_config NAME URL: a remote written straight into the configuration, since
# git's own command line cannot carry a value of this size.
url_config() {
  printf '[remote "%s"]\n\turl = %s\n' "$1" "$2" >>"$RUN_DIR/.git/config"
}

MIB=$(head -c 1048576 /dev/zero | tr '\0' a)
MIB_BLANKS=$(head -c 1048576 /dev/zero | tr '\0' ' ')

begin_case "a remote URL of 1 MiB"
if needs_real_git; then
  "$REAL_GIT" init -q "$RUN_DIR"
  # Elsewhere: refused; then one pointing at the service, padded with white space.
  url_config korro "https://example.com/$MIB"
  url_config origin "git@$HOST:acme/web.git$MIB_BLANKS"
  run build
  expect_silent_success
  expect_ssh_args "$DEST" build acme/web
  # A project of 1 MiB cannot go to ssh: the system refuses, korro says so.
  rm -rf "$RUN_DIR/.git"
  "$REAL_GIT" init -q "$RUN_DIR"
  url_config korro "git@$HOST:acme/$MIB"
  : >"$RECORD_PATH"
  run build
  expect_status 1
  expect_no_crash
  if ! grep -q "^Error: fork/exec $STUB_BIN/ssh: argument list too long$" "$ERR"; then
    fail "no error line for the refused start of ssh"
  fi
  expect_no_ssh
fi

# A stand-in git fast enough for ten thousand runs: it logs its arguments to
# $GIT_LOG (each followed by NUL, a line feed a run), lists remotes r00001 to
# r$REMOTES, and knows the URL of remote $FOUND only.
FAST_GIT_SOURCE='
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
int main(int argc, char** argv) {
  int log = open(getenv("GIT_LOG"), O_WRONLY | O_APPEND | O_CREAT, 0644);
  for (int i = 1; i < argc; i++) write(log, argv[i], strlen(argv[i]) + 1);
  write(log, "\n", 1);
  if (argc == 2) {
    for (int i = 1; i <= atoi(getenv("REMOTES")); i++) printf("r%05d\n", i);
    return 0;
  }
  if (argc == 4 && strcmp(argv[3], getenv("FOUND")) == 0) {
    printf("git@%s:acme/web.git\n", getenv("HOST"));
    return 0;
  }
  return 2;
}'

# detection_runs COUNT FOUND: korro build against COUNT remotes of which only
# FOUND points at the service; checks git's runs, 3 + the position of FOUND.
detection_runs() {
  local count=$1 found=$2 last
  begin_case "$count remotes, the service at $found: 3 + N git runs, in order"
  if ! command -v cc >/dev/null; then
    skip_case "no C compiler for the stand-in git"
    return
  fi
  cc -O2 -o "$STUB_BIN/git" -x c - <<<"$FAST_GIT_SOURCE" || fail "cannot build the stand-in git"
  last=$count
  [[ $found == none ]] || last=$((10#${found#r}))
  {
    printf 'remote\0get-url\0korro\0\n'
    printf 'remote\0get-url\0origin\0\n'
    printf 'remote\0\n'
    if ((last > 0)); then printf 'remote\0get-url\0r%05d\0\n' $(seq "$last"); fi
  } >"$CASE_DIR/expected-git"
  local started=$SECONDS
  GIT_LOG=$CASE_DIR/git.log REMOTES=$count FOUND=$found HOST=$HOST RUN_TIMEOUT=600 run build
  printf '  # %d git runs in %d s\n' "$(tr -cd '\n' <"$CASE_DIR/git.log" | wc -c)" $((SECONDS - started))
  if [[ $found == none ]]; then
    expect_failure_with_usage "$NO_REMOTE" "$BUILD_USAGE"
  else
    expect_silent_success
    expect_ssh_args "$DEST" build acme/web
  fi
  if ! cmp -s "$CASE_DIR/expected-git" "$CASE_DIR/git.log"; then
    fail "git runs differ: $(tr -cd '\n' <"$CASE_DIR/git.log" | wc -c) runs, expected $((3 + last))"
  fi
}

detection_runs 10000 none
detection_runs 1000 r00777

# --- children killed mid-run, and children that outlive nothing ------------------------
# kill_when_started PIDFILE: in the background, kills the process whose pid
# appears in PIDFILE with SIGKILL.
kill_when_started() {
  (
    for _ in $(seq 500); do
      [[ -s $1 ]] && exec kill -KILL "$(cat "$1")"
      sleep 0.02
    done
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

# --- standard streams closed or full ---------------------------------------------------
# run_redirected REDIRECTIONS WORD...: like `run`, with the streams that the
# redirections (shell text) leave; OUT and ERR hold what still reaches them.
run_redirected() {
  local redirections=$1
  shift
  OUT=$CASE_DIR/stdout
  ERR=$CASE_DIR/stderr
  (cd "$RUN_DIR" && eval "PATH=\$RUN_PATH exec \"\$TIMEOUT_BIN\" \"\$RUN_TIMEOUT\" \"\$KORRO\" \"\$@\" $redirections") \
    </dev/null >"$OUT" 2>"$ERR"
  STATUS=$?
  if ((STATUS == 124)); then fail "timed out: korro $*"; fi
}

begin_case "help to a full device or a closed standard output"
for redirection in '>/dev/full' '>&-'; do
  for words in '--help' 'help build' 'completion' 'build -h'; do
    # shellcheck disable=SC2086 # one word a word
    run_redirected "$redirection" $words
    expect_status 0
    expect_stderr ''
  done
done

begin_case "completion script to a full device or a closed standard output: status 1"
for redirection in '>/dev/full' '>&-'; do
  for shell in bash zsh fish powershell; do
    run_redirected "$redirection" completion "$shell"
    expect_status 1
    expect_no_crash
    if ! head -n 1 "$ERR" | grep -q '^Error: write /dev/stdout: .'; then
      fail "completion $shell $redirection: no error line for the failed write"
    fi
  done
done

begin_case "completion script into a pipe whose reader is gone"
# A pipe without a reader from the start: a named pipe opened for reading and
# writing, then for writing, then the first descriptor closed.
mkfifo "$CASE_DIR/fifo"
# shellcheck disable=SC2094 # opening the pipe, not reading and writing a file
exec 3<>"$CASE_DIR/fifo" 4>"$CASE_DIR/fifo" 3<&-
run_redirected '>&4' completion bash
exec 4>&-
expect_no_crash
# The default action of SIGPIPE (141), or the failed write reported (1).
if ((STATUS != 141 && STATUS != 1)); then fail "status $STATUS"; fi

begin_case "completion requests and service commands with closed streams"
if needs_real_git; then
  "$REAL_GIT" init -q "$RUN_DIR"
  "$REAL_GIT" -C "$RUN_DIR" remote add korro "git@$HOST:acme/web.git"
  for redirection in '<&-' '>&-' '2>&-' '<&- >&- 2>&-' '>/dev/full 2>/dev/full'; do
    run_redirected "$redirection" __complete ''
    expect_status 0
    : >"$RECORD_PATH"
    # The pipes of git's runs may take the numbers of the closed streams.
    run_redirected "$redirection" build
    expect_status 0
    expect_ssh_args "$DEST" build acme/web
  done
fi

# --- files -----------------------------------------------------------------------------
begin_case "korro writes no file but the completion debug log"
if ! command -v strace >/dev/null || ! strace -o /dev/null true 2>/dev/null; then
  skip_case "strace cannot trace here"
elif needs_real_git; then
  "$REAL_GIT" init -q "$RUN_DIR"
  "$REAL_GIT" -C "$RUN_DIR" remote add origin "git@$HOST:acme/web.git"
  TRACE=$CASE_DIR/trace
  LOG=$CASE_DIR/debug.log
  # korro's own system calls only: what git and ssh do is their business.
  cat >"$CASE_DIR/traced-korro" <<SCRIPT
#!/bin/sh
exec strace -qq -o '$TRACE' -e trace=%file,%desc '$KORRO' "\$@"
SCRIPT
  chmod 755 "$CASE_DIR/traced-korro"
  real_korro=$KORRO
  KORRO=$CASE_DIR/traced-korro
  for words in '--help' 'help build' 'shel' 'build' 'build -x' 'add-member a b' \
    'completion bash' '__complete b' '__complete deploy ""' '__complete build --x='; do
    eval "words=($words)"
    BASH_COMP_DEBUG_FILE=$LOG run "${words[@]}"
    # Opening for writing, creating, removing, renaming or linking a file.
    writes=$(grep -E 'O_WRONLY|O_RDWR|O_CREAT|O_TRUNC|^(unlink|rename|link|symlink|mkdir|rmdir|truncate|chmod|chown)' "$TRACE" |
      grep -vF "\"$LOG\"")
    [[ -z $writes ]] || fail "korro ${words[*]} writes: $writes"
  done
  KORRO=$real_korro
  compare_file "debug log" "$LOG" "$(
    printf '[Debug] [Error] %s\n' 'unable to find a command for arguments: [deploy]' \
      "Subcommand 'build' does not support flag 'x'"
  )$NL"
fi

finish
