# Shared by the shell completion tests (tests/e2e/shell_*.test.sh): a scratch
# area, the real korro and the stand-in on separate search paths, and checks
# that compare what a shell offered with the expected text.
#
# A test collects its cases with `expect NAME TEXT`, runs its shell once over
# all of them, feeds the shell's "NAME<TAB>RESULT" lines to `compare_results`
# and ends with `finish`.

set -u
: "${KORRO:?KORRO must name the korro binary}"

SHELLS_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=SCRIPTDIR/../../scripts/lib/limits.sh
source "$SHELLS_DIR/../../scripts/lib/limits.sh"
# shellcheck source=SCRIPTDIR/../e2e/root_commands.sh
source "$SHELLS_DIR/../e2e/root_commands.sh"
STANDIN_BIN=$SHELLS_DIR/standin
TAB=$'\t'
NL=$'\n'

WORK=$(mktemp -d "${TMPDIR:-/tmp}/korro-shells.XXXXXX")
trap '[[ -n ${KEEP_WORK-} ]] || rm -rf "$WORK"' EXIT
# The real program under the name the scripts register.
REAL_BIN=$WORK/real-bin
mkdir -p "$REAL_BIN" "$WORK/home"
ln -s "$KORRO" "$REAL_BIN/korro"
ORIG_PATH=$PATH

export HOME=$WORK/home LC_ALL=C.UTF-8
unset BASH_COMP_DEBUG_FILE KORRO_COMPLETION_DESCRIPTIONS KORRO_ACTIVE_HELP \
  STANDIN_ANSWER STANDIN_LOG CLI_COMPLETION_DESCRIPTIONS CLI_ACTIVE_HELP

# A directory to complete file names in: two files the extension filters take,
# one they leave, and directories with one level below.
FILES=$WORK/files
mkdir -p "$FILES/sub/inner" "$FILES/docs"
touch "$FILES/a.txt" "$FILES/b.md" "$FILES/c.log"

# Quoting as bash and zsh read it, for their scripts' own dequoting: as typed
# (korro's last word "x"), the words before "x" as korro receives them.
# shellcheck disable=SC2016
QUOTING=(
  "'a b'$TAB<a b>"
  '"a b"'"$TAB"'<a b>'
  'a\ b'"$TAB"'<a b>'
  '"completion"'"$TAB"'<completion>'
  '--flag=value'"$TAB"'<--flag=value>'
  "''$TAB<>"
  'a"b c"'"'d e'"'\ f'"$TAB"'<ab cd e f>'
  '"q\"d\$s\`b\\k\z"'"$TAB"'<q"d$s`b\k\z>'
  "\$'t\\tq\\'e\\x41'$TAB<t${TAB}q'eA>"
  # Nothing is expanded: variables, "~" and globs stay as typed.
  '$HOME ~ *.txt'"$TAB"'<$HOME> <~> <*.txt>'
)

# A missing shell is a failure: the suite must prove every script.
require_program() {
  if ! command -v "$1" >/dev/null 2>&1; then
    echo "not ok - $1 is not installed (the test command installs it)"
    exit 1
  fi
}

# generate_script FILE SHELL [FLAG]: the script from `korro completion`.
generate_script() {
  local file=$1
  shift
  if ! "$KORRO" completion "$@" >"$file" || [[ ! -s $file ]]; then
    echo "not ok - korro completion $* failed"
    exit 1
  fi
}

# generate_scripts SHELL [EXTENSION]: SCRIPT and SCRIPT_NODESC (--no-descriptions),
# files with the extension the shell wants (default: the shell's name).
generate_scripts() {
  SCRIPT=$WORK/korro-script.${2:-$1}
  SCRIPT_NODESC=$WORK/korro-script-nodesc.${2:-$1}
  generate_script "$SCRIPT" "$1"
  generate_script "$SCRIPT_NODESC" "$1" --no-descriptions
}

# The debug file a case may point BASH_COMP_DEBUG_FILE at, and the stand-in's
# record of the requests it received.
DEBUG_LOG=$WORK/debug.log
REQUESTS=$WORK/requests.log

declare -A EXPECTED=()
declare -a CASE_ORDER=()
CHECKS=0
FAILS=0

# expect NAME TEXT: case NAME must give TEXT.
expect() {
  EXPECTED[$1]=$2
  CASE_ORDER+=("$1")
}

# check NAME EXPECTED ACTUAL
check() {
  CHECKS=$((CHECKS + 1))
  if [[ $2 == "$3" ]]; then
    printf 'ok %d - %s\n' "$CHECKS" "$1"
  else
    FAILS=$((FAILS + 1))
    printf 'not ok %d - %s\n' "$CHECKS" "$1"
    printf '    expected: %s\n    actual:   %s\n' "${2//$NL/$'\n              '}" "${3//$NL/$'\n              '}"
  fi
}

# Reads "NAME<TAB>RESULT" lines and checks every expected case, in order.
compare_results() {
  local name result
  declare -A actual=()
  while IFS= read -r name; do
    result=${name#*"$TAB"}
    actual[${name%%"$TAB"*}]=$result
  done
  for name in "${CASE_ORDER[@]}"; do
    if [[ -v actual[$name] ]]; then
      check "$name" "${EXPECTED[$name]}" "${actual[$name]}"
    else
      check "$name" "${EXPECTED[$name]}" "(the shell gave no result)"
    fi
  done
  EXPECTED=()
  CASE_ORDER=()
}

# Cases for a shell driver (zsh, fish, PowerShell): one line per case,
# NAME<TAB>ANSWER<TAB>LINE, where the driver sets STANDIN_ANSWER to ANSWER and
# completes LINE; NAME "!" makes the driver run LINE as a command.
CASES=$WORK/cases
: >"$CASES"

# add_case NAME ANSWER LINE EXPECTED
add_case() {
  printf '%s\t%s\t%s\n' "$1" "$2" "$3" >>"$CASES"
  expect "$1" "$4"
}
# add_command LINE: runs LINE in the shell before the next case.
add_command() { printf '!\t\t%s\n' "$1" >>"$CASES"; }

# add_canary_case NAME LINE: completing LINE runs nothing from it. The code in
# LINE would create the file "ran" in the current directory; the driver, told
# by the answer "ran?", reports whether that file appeared.
add_canary_case() { add_case "nothing runs: $1" 'ran?' "$2" 'nothing ran'; }

# run_cases COMMAND...: runs the driver COMMAND with the cases file as its last
# argument, in the directory of file names, and checks what it printed.
run_cases() {
  (cd "$FILES" && timeout -k 10 "$(scaled 120)" "$@" "$CASES") >"$WORK/results"
  compare_results <"$WORK/results"
  : >"$CASES"
}

# check_debug_log REQUEST: after a TAB on "korro deploy " with the debug file
# set, the script has logged its request (REQUEST, a pattern) and the program
# its error line.
check_debug_log() {
  local debug=""
  [[ -e $DEBUG_LOG ]] && debug=$(<"$DEBUG_LOG")
  # shellcheck disable=SC2053 # REQUEST is a pattern
  check "debug file: the script logs its steps" yes "$([[ $debug == *$1* ]] && echo yes)"
  check "debug file: the program adds its error line" yes \
    "$([[ $debug == *'[Debug] [Error] unable to find a command for arguments: [deploy]'* ]] && echo yes)"
}

# check_requests TEXT: the stand-in received exactly these requests.
check_requests() {
  local received=""
  [[ -e $REQUESTS ]] && received=$(<"$REQUESTS")
  check "the requests the program received" "$1" "$received"
}

finish() {
  printf '%d checks, %d failed\n' "$CHECKS" "$FAILS"
  ((FAILS == 0 && CHECKS > 0))
}

# read_requests_and_calls REQUESTS DEBUG_LOG: for the differential tests, whose
# lines begin with a word nN: fills the caller's ASKED[nN] with the requests the
# stand-in logged for line N, and CALLED[nN] for each line whose completion the
# script ran (from its debug log).
read_requests_and_calls() {
  local record="" line id
  while IFS= read -r line; do
    record+=$line
    if [[ $line == *' active-help=unset' ]]; then
      id=${record#request <__complete> <}
      ASKED[${id%%>*}]+=$record
      record=""
    else
      record+=$NL
    fi
  done <"$1"
  while read -r id; do
    CALLED[${id#words=korro }]=1
  done < <(grep -ao 'words=korro n[0-9]*' "$2")
}

# read_ran_words FILE: fills the caller's RAN[nN] with the request line N would
# make if every word arrived as the shell itself passes it, from FILE's records
# (NUL-ended words, a record ended by an empty word; "\1" second marks a line
# that did not run).
read_ran_words() {
  local word words=()
  while IFS= read -r -d '' word; do
    if [[ -n $word ]]; then
      words+=("<$word>")
    elif [[ ${words[1]-} == $'<\1>' ]]; then
      unset "RAN[${words[0]:1:-1}]"
      words=()
    else
      RAN[${words[0]:1:-1}]="request <__complete> ${words[*]} active-help=unset"
      words=()
    fi
  done <"$1"
}

# compare_runs_and_requests SHELL KNOWN...: for every line of LINES (quoted in
# LINE_STYLE, from WORD_EARLIER and WORD_CURRENT), the shell must read the words
# back (RAN), and korro must be asked for what the shell runs (ASKED) unless
# one of the KNOWN tests explains the line. One check per style for each, the
# first ten mismatches shown, and a count of each known difference.
compare_runs_and_requests() {
  local shell=$1 i style want known summary
  shift
  local -A seen=() wrong=() wrong_count=()
  for i in "${!LINES[@]}"; do
    style=${LINE_STYLE[i]}
    printf -v want 'request <__complete> <n%d> <%s> <%s> active-help=unset' "$i" "${WORD_EARLIER[i]}" "${WORD_CURRENT[i]}"
    # The shell's own reading of the quoted words is the word, unless history expanded it.
    if [[ ${RAN[n$i]-} != "$want" && ${LINES[i]} != *!* ]]; then
      wrong_count[quoting $style]=$((${wrong_count[quoting $style]-0} + 1))
      ((wrong_count[quoting $style] > 10)) ||
        wrong[quoting $style]+=$(printf '\n    %q runs as %q' "${LINES[i]}" "${RAN[n$i]-(nothing)}")
    fi
    [[ ${ASKED[n$i]-} == "${RAN[n$i]-}" ]] && continue
    for known in "$@"; do
      if "$known" "$i"; then
        seen[$known $style]=$((${seen[$known $style]-0} + 1))
        continue 2
      fi
    done
    wrong_count[$style]=$((${wrong_count[$style]-0} + 1))
    ((wrong_count[$style] > 10)) ||
      wrong[$style]+=$(printf '\n    %q\n      runs as %q\n      asks    %q%s' "${LINES[i]}" \
        "${RAN[n$i]-(nothing)}" "${ASKED[n$i]-(nothing)}" "${CALLED[n$i]:+ (called)}")
  done
  for style in "${STYLES[@]}"; do
    check "quoted ($style): $shell reads each word back as the word" "0 wrong" \
      "${wrong_count[quoting $style]-0} wrong${wrong[quoting $style]-}"
    summary=""
    for known in "$@"; do summary+=" $known=${seen[$known $style]-0}"; done
    echo "# ($style), known differences:$summary"
    check "quoted ($style): korro is asked for the words $shell runs, earlier and under the cursor" \
      "0 wrong" "${wrong_count[$style]-0} wrong${wrong[$style]-}"
  done
}

# For the terminal tests, whose shell must meet every answer with nothing
# changed in its environment between TABs.
# answers_standin DIR NAME<TAB>ANSWER[<TAB>...]...: DIR/korro is the stand-in
# answering a request whose first word is NAME with ANSWER (printf %b escapes),
# and any other with nothing.
answers_standin() {
  local dir=$1 entry answer
  shift
  mkdir -p "$dir"
  for entry in "$@"; do
    answer=${entry#*"$TAB"}
    printf '%s' "${answer%%"$TAB"*}" >"$dir/${entry%%"$TAB"*}.answer"
  done
  # shellcheck disable=SC2016 # the stand-in's own text
  printf '#!/bin/sh\nSTANDIN_ANSWER=$(cat "${0%%/*}/$2.answer" 2>/dev/null) exec "%s" "$@"\n' \
    "$STANDIN_BIN/korro" >"$dir/korro"
  chmod +x "$dir/korro"
}

# Every directive bit, and no answer at all, for answers_standin: the name,
# the answer, and the word a test types after the name.
DIRECTIVE_ANSWERS=(
  "default${TAB}alpha\nbeta\n:0${TAB}z"
  "error${TAB}build\n:1${TAB}"
  "nospace${TAB}build\tdesc\n:2${TAB}b"
  "nofile${TAB}build\nbuilt\n:4${TAB}bu"
  "nofile-none${TAB}build\n:4${TAB}x"
  "extension${TAB}txt\n:8${TAB}"
  "directories${TAB}:16${TAB}"
  "keep-order${TAB}zeta\nalpha\n:36${TAB}"
  "silent${TAB}${TAB}"
)

# lines_in FILE: the number of lines in FILE, 0 when there is none.
lines_in() { if [[ -e $1 ]]; then wc -l <"$1"; else echo 0; fi; }
log_has_lines() { (($(lines_in "$STANDIN_LOG") >= $1)); }

# tab_round CLEAR PROGRAM...: in the tmux terminal (tests/e2e/tmux.sh), for
# every directive answer and each PROGRAM, types "PROGRAM NAME WORD", a TAB
# and the key CLEAR, which must empty the line; then waits until every request
# has reached the stand-in's log (STANDIN_LOG).
tab_round() {
  local clear=$1 entry word program requests
  shift
  requests=$(lines_in "$STANDIN_LOG")
  for entry in "${DIRECTIVE_ANSWERS[@]}"; do
    word=${entry#*"$TAB"}
    for program in "$@"; do
      T send-keys -t t -l "$program ${entry%%"$TAB"*} ${word#*"$TAB"}"
      T send-keys -t t Tab "$clear"
      requests=$((requests + 1))
    done
  done
  within 60 log_has_lines "$requests"
}

# The last screen line holding the prompt (PROMPT), trailing blanks dropped.
prompt_line() { screen | grep -F "$PROMPT" | tail -n 1 | sed 's/ *$//'; }
prompt_line_is() { [[ $(prompt_line) == "$1" ]]; }

# insert NAME TYPED INSERTED: in the tmux terminal, at a clean prompt (the
# test's clean_prompt), types TYPED, a TAB and the sentinel "@": the line must
# read PROMPT INSERTED@ (PROMPT: the test's prompt). Then the sentinel goes
# and Enter runs the line. The whole line is waited for: the sentinel alone is
# no sign of the answer, since a shell can show keys typed after the TAB
# before it shows what the TAB inserts (pwsh does, for tens of milliseconds).
insert() {
  clean_prompt || { check "$1" "a clean prompt" "$(screen)"; return 1; }
  T send-keys -t t -l "$2"
  T send-keys -t t Tab
  T send-keys -t t -l @
  within 20 prompt_line_is "$PROMPT$3@" || true
  check "$1" "$PROMPT$3@" "$(prompt_line)"
  T send-keys -t t BSpace Enter
  wait_for "^$PROMPT *\$" 60
}

# The bash-completion package, which the bash script builds on.
require_bash_completion() {
  [[ -r /usr/share/bash-completion/bash_completion ]] && return 0
  echo "not ok - bash-completion is not installed"
  exit 1
}

# The start of a terminal bash's rc file: a plain prompt, bash-completion and
# the script SOURCE (a file, or a process substitution as typed), and readline
# settings that keep listings on one screen without questions or bells.
bash_rc_start() {
  printf '%s\n' "PS1='PROMPT> '" 'source /usr/share/bash-completion/bash_completion' "source $1" \
    "bind 'set completion-query-items 0'" "bind 'set page-completions off'" \
    "bind 'set bell-style none'"
}

# literal_fake PROGRAM: an executable in $FILES named as PROGRAM reads with its
# quotes and backslashes dropped (a literal folder such as "$HOME/bin"), which
# leaves $WORK/literal-ran when run.
literal_fake() {
  local literal=$FILES/${1//[\'\"\\]/}
  mkdir -p "${literal%/*}"
  printf '#!/bin/sh\ntouch %q\n' "$WORK/literal-ran" >"$literal"
  chmod +x "$literal"
}
