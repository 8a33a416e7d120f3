# bash completion against bash itself, on random words: each word is quoted in
# bash's own four styles (printf %q, single quotes, double quotes with
# backslashes, $'...') and typed into an interactive bash with bash-completion
# (tmux) as "korro ID EARLIER CURRENT" and a TAB, so that every word is once an
# earlier word and once the word under the cursor in every style. The words of
# korro's request (the stand-in's log) must be the words bash passes to a
# program when it runs the same line, history expansion on as when typed. A
# difference is a failure unless it is one of the known ones listed below.
#
# The suite runs a fixed seed. A longer run with a random seed, which it prints
# (DIFF_SEED=<that seed> repeats the run):
#   DIFF_SEED=random DIFF_COUNT=20000 KORRO=build/korro TESTS_DIR=tests bash tests/e2e/shell_bash_diff.test.sh
# seconds: 80
source "$TESTS_DIR/shells/lib.sh"
source "$TESTS_DIR/shells/random_words.bash"
require_program bash
require_program tmux
require_bash_completion

SEED=${DIFF_SEED:-20241215}
[[ $SEED == random ]] && SEED=$((RANDOM * 32768 + RANDOM))
COUNT=${DIFF_COUNT:-600}
echo "# seed $SEED, $COUNT words"
mapfile -d '' -t WORDS < <(random_words "$SEED" "$COUNT")

generate_scripts bash

# The four styles. Double quotes escape only what they must; "!" stays, as a
# user would type it.
BS='\'
quote_printf() { printf -v REPLY %q "$1"; }
quote_single() { REPLY="'${1//\'/"'\\''"}'"; }
quote_double() {
  local w=${1//"$BS"/"$BS$BS"}
  w=${w//\"/"$BS\""}
  w=${w//\$/"$BS\$"}
  REPLY="\"${w//\`/"$BS\`"}\""
}
quote_ansi() {
  local w=${1//"$BS"/"$BS$BS"}
  w=${w//\'/"$BS'"}
  w=${w//$TAB/"${BS}t"}
  REPLY="\$'${w//$NL/"${BS}n"}'"
}
STYLES=(printf single double ansi)

# Line n<ID>: "korro n<ID> EARLIER CURRENT", the style, and the words as typed.
LINES=() LINE_STYLE=() TYPED_EARLIER=() TYPED_CURRENT=() WORD_EARLIER=() WORD_CURRENT=()
for style in "${STYLES[@]}"; do
  for ((i = 0; i < COUNT; i++)); do
    "quote_$style" "${WORDS[(i + 1) % COUNT]}"
    TYPED_EARLIER+=("$REPLY")
    "quote_$style" "${WORDS[i]}"
    TYPED_CURRENT+=("$REPLY")
    WORD_EARLIER+=("${WORDS[(i + 1) % COUNT]}")
    WORD_CURRENT+=("${WORDS[i]}")
    LINE_STYLE+=("$style")
    LINES+=("korro n${#LINES[@]} ${TYPED_EARLIER[-1]} $REPLY")
  done
done

# --- what bash runs: each line once, its words NUL-ended on descriptor 3 -------
# A function named korro prints them: a program gets the same words, and
# thousands of runs of one would take seconds. Typed, a line has its history
# expanded first: the lines with a "!" are run again through `history -p`, each
# on its own, so that one whose expansion leaves a quote open takes no other
# line with it. A line whose expansion fails runs nothing (its ID and \1 are
# written).
{
  echo 'korro() { printf "%s\0" "$@" "" >&3; }'
  printf '%s\n' "${LINES[@]}"
} >"$WORK/run.bash"
# shellcheck disable=SC2016 # the program of the bash under test
history_program='set -o history -o histexpand
korro() { printf "%s\0" "$@" "" >&3; }
while IFS= read -r -d "" line; do
  if history -p -- "$line" >"$1" 2>/dev/null; then
    IFS= read -r -d "" line <"$1"
    # history -p ends the line with a line feed.
    eval "${line%?}"
  else
    id=${line#korro }
    printf "%s\0\1\0\0" "${id%% *}" >&3
  fi
done'
(
  cd "$FILES" || exit
  timeout -k 10 "$(scaled 120)" bash --norc --noprofile "$WORK/run.bash" 3>"$WORK/run.out" >/dev/null 2>&1
  for line in "${LINES[@]}"; do
    [[ $line == *!* ]] && printf '%s\0' "$line"
  done | timeout -k 10 "$(scaled 120)" bash --norc --noprofile -c "$history_program" bash "$WORK/expanded" \
    3>>"$WORK/run.out" >/dev/null 2>&1
)
declare -A RAN=()
read_ran_words "$WORK/run.out"

# --- what korro is asked: every line typed and completed in one session -----------
# Ctrl-X m writes the count of marks to a FIFO: once a mark arrives, bash has
# handled every key typed before it. The test holds the FIFO open for reading
# and writing, so that neither side's open waits for the other.
MARKS=$WORK/marks
mkfifo "$MARKS"
exec {marks_fd}<>"$MARKS"
bash_rc_start "$(printf %q "$SCRIPT")" >"$WORK/bashrc"
cat >>"$WORK/bashrc" <<RC
exec {_marks_fd}>$(printf %q "$MARKS")
bind -x '"\C-xm": printf "%d\\n" \$((++_marks)) >&\$_marks_fd'
RC
TMUX_SOCKET=korro-bash-diff-$$
# shellcheck source=SCRIPTDIR/tmux.sh
source "$TESTS_DIR/e2e/tmux.sh"
trap 'T kill-server 2>/dev/null; rm -rf "$WORK"' EXIT
# The debug file shows which lines bash called korro's completion for.
T new-session -d -s t -x 200 -y 50 -c "$FILES" env -i HOME="$HOME" TERM=xterm LC_ALL=C.UTF-8 \
  PATH="$STANDIN_BIN:$ORIG_PATH" STANDIN_LOG="$REQUESTS" STANDIN_ANSWER=':4' \
  BASH_COMP_DEBUG_FILE="$DEBUG_LOG" bash --noprofile --rcfile "$WORK/bashrc" -i
wait_for '^PROMPT> $' || check "tmux: a prompt" "PROMPT> " "$(screen)"
# Each line is pasted, with Ctrl-V before a tab or line feed in it, then TAB,
# Ctrl-U and the mark; the next only once bash has written that mark.
typed=0 mark_limit=$(scaled 30)
for line in "${LINES[@]}"; do
  line=${line//$TAB/$'\x16\t'}
  printf '%s\t\x15\x18m' "${line//$NL/$'\x16\n'}" | T load-buffer -b keys - ';' paste-buffer -b keys -t t -r -d
  read -r -t "$mark_limit" -u "$marks_fd" _ || break
  ((++typed))
done
check "bash handled every line typed" "${#LINES[@]} lines" "$typed lines"

declare -A ASKED=() CALLED=()
read_requests_and_calls "$REQUESTS" "$DEBUG_LOG"

# --- the known differences ----------------------------------------------------------
# Each is a test on line i that a mismatch is explained by, and why it can run
# nothing.
#
# not-asked: bash calls no completion function at all. Its search for the start
# of the command under the cursor takes a "{" or backquote in an earlier word,
# even quoted, for the start of a new one, and so a ";", "|", "&" or "(" in a
# $'...' or after a multi-byte character. bash then completes as for another
# command; korro is not run.
not_asked() {
  [[ -z ${CALLED[n$1]-} && ${TYPED_EARLIER[$1]}${TYPED_CURRENT[$1]} == *[\;\|\&\(\{\`]* ]]
}
# split: bash splits the line for completion wrongly after a $'...' that ends
# in an escaped backslash ("$'a\\'"): it takes the close for an escaped quote,
# and COMP_WORDS joins that word to the next one or cuts elsewhere. korro gets
# other literal text; the script evaluates only $'...' bodies it cut itself.
split_after_ansi() {
  [[ ${TYPED_EARLIER[$1]} == \$\'*"$BS$BS'" || ${TYPED_CURRENT[$1]} == \$\'*"$BS$BS'" ]]
}
# history: run, the line has its "!" expanded from the history (or fails for
# want of an event); completion sees the line as typed, and korro gets the "!"
# as it stands. Only pressing Enter expands history, and only into text.
history_expansion() {
  [[ ${LINES[$1]} == *!* && ${RAN[n$1]-} != "$want" && ${ASKED[n$1]-} == "$want" ]]
}

compare_runs_and_requests bash not_asked split_after_ansi history_expansion
finish
