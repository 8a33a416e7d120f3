# zsh completion against zsh itself, on random words: each word is quoted in
# zsh's own four styles (${(q)...}, ${(qq)...}, ${(qqq)...}, ${(qqqq)...}) and
# typed into an interactive zsh with compinit and complete-word on TAB (zpty)
# as "korro ID EARLIER CURRENT", so that every word is once an earlier word and
# once the word under the cursor in every style. The words of korro's request
# (the stand-in's log) must be the words zsh passes to a program when it runs
# the same line, history expansion on as when typed. A difference is a failure
# unless it is one of the known ones listed below.
#
# The suite runs a fixed seed. A longer run with a random seed, which it prints
# (DIFF_SEED=<that seed> repeats the run):
#   DIFF_SEED=random DIFF_COUNT=20000 KORRO=build/korro TESTS_DIR=tests bash tests/e2e/shell_zsh_diff.test.sh
# seconds: 100
source "$TESTS_DIR/shells/lib.sh"
source "$TESTS_DIR/shells/random_words.bash"
require_program zsh

SEED=${DIFF_SEED:-20241215}
[[ $SEED == random ]] && SEED=$((RANDOM * 32768 + RANDOM))
COUNT=${DIFF_COUNT:-500}
echo "# seed $SEED, $COUNT words"
mapfile -d '' -t WORDS < <(random_words "$SEED" "$COUNT")
printf '%s\0' "${WORDS[@]}" >"$WORK/words"

generate_scripts zsh

# The words quoted by zsh, as style, earlier word and current word for line i:
# the word after word i is the earlier one.
STYLES=(q qq qqq qqqq)
# shellcheck disable=SC2016 # the program of the zsh under test
zsh -f -c '
  words=("${(@0)$(<$1)}")
  words[-1]=()
  for style in q qq qqq qqqq; do
    for i in {1..$#words}; do
      earlier=${words[i % $#words + 1]} current=${words[i]}
      case $style in
        q) printf "%s\0" q "${(q)earlier}" "${(q)current}" ;;
        qq) printf "%s\0" qq "${(qq)earlier}" "${(qq)current}" ;;
        qqq) printf "%s\0" qqq "${(qqq)earlier}" "${(qqq)current}" ;;
        qqqq) printf "%s\0" qqqq "${(qqqq)earlier}" "${(qqqq)current}" ;;
      esac
    done
  done' zsh "$WORK/words" >"$WORK/quoted"
LINES=() LINE_STYLE=() TYPED_EARLIER=() TYPED_CURRENT=() WORD_EARLIER=() WORD_CURRENT=()
while IFS= read -r -d '' style && IFS= read -r -d '' earlier && IFS= read -r -d '' current; do
  i=$((${#LINES[@]} % COUNT))
  LINE_STYLE+=("$style")
  TYPED_EARLIER+=("$earlier")
  TYPED_CURRENT+=("$current")
  WORD_EARLIER+=("${WORDS[(i + 1) % COUNT]}")
  WORD_CURRENT+=("${WORDS[i]}")
  LINES+=("korro n${#LINES[@]} $earlier $current")
done <"$WORK/quoted"
printf '%s\0' "${LINES[@]}" >"$WORK/lines"

# --- what zsh runs: each line once, its words NUL-ended on descriptor 3 --------
# A function named korro prints them: a program gets the same words, and
# thousands of runs of one would take seconds. Typed, a line has its history
# expanded first: the lines with a "!" are run again by an interactive zsh of
# their own, so that one whose expansion leaves a quote open takes no other
# line with it. A line whose expansion fails runs nothing (its ID and \1 are
# written).
KORRO_FUNCTION='korro() { printf "%s\0" "$@" "" >&3 }'
{
  echo "$KORRO_FUNCTION"
  printf '%s\n' "${LINES[@]}"
} >"$WORK/run.zsh"
mkdir -p "$WORK/zdot"
echo "$KORRO_FUNCTION" >"$WORK/zdot/.zshrc"
(
  cd "$FILES" || exit
  timeout -k 10 "$(scaled 120)" zsh -f "$WORK/run.zsh" 3>"$WORK/run.out" >/dev/null 2>&1
  for line in "${LINES[@]}"; do
    [[ $line == *!* ]] || continue
    id=${line#korro }
    id=${id%% *}
    printf '%s\n' "$line" | ZDOTDIR=$WORK/zdot timeout -k 10 "$(scaled 20)" zsh -o no_global_rcs -i 3>"$WORK/one.out" >/dev/null 2>&1
    if [[ -s $WORK/one.out ]]; then
      cat "$WORK/one.out"
    else
      printf '%s\0\1\0\0' "$id"
    fi
  done >>"$WORK/run.out"
)
declare -A RAN=()
read_ran_words "$WORK/run.out"

# --- what korro is asked: every line typed and completed in one session -----------
# The debug file shows which lines zsh called korro's completion for.
cat >"$WORK/zshrc" <<RC
autoload -Uz compinit && compinit -u -d $(printf %q "$WORK/zcompdump")
source $(printf %q "$SCRIPT")
bindkey '^I' complete-word
RC
(cd "$FILES" && env PATH="$STANDIN_BIN:$ORIG_PATH" WORK="$WORK" STANDIN_LOG="$REQUESTS" STANDIN_ANSWER=':4' \
  BASH_COMP_DEBUG_FILE="$DEBUG_LOG" timeout -k 10 "$(scaled $((60 + COUNT * 4 / 5)))" \
  zsh -f "$SHELLS_DIR/zsh_typist.zsh" "$WORK/zshrc" "$WORK/lines" "$WORK/typed")
# A typist stopped by its time limit leaves the rest of the lines untyped: that
# is a failure of its own, not a run of lines korro was not asked for.
check "zsh handled every line typed" "${#LINES[@]} lines" "$(<"$WORK/typed") lines"

declare -A ASKED=() CALLED=()
read_requests_and_calls "$REQUESTS" "$DEBUG_LOG"

# --- the known differences ----------------------------------------------------------
# Each is a test on line i that a mismatch is explained by, and why it can run
# nothing.
#
# history: run, the line has its "!" expanded from the history (or fails for
# want of an event); completion sees the line as typed, and korro gets the "!"
# as it stands. Only pressing Enter expands history, and only into text.
history_expansion() {
  [[ ${LINES[$1]} == *!* && ${RAN[n$1]-} != "$want" && ${ASKED[n$1]-} == "$want" ]]
}
# history-on-tab: zsh's completion widgets expand a history reference in the
# line before completing; where an event matches ("!1", "!!", "!s" ...), TAB
# puts that event's text in its place and completes nothing, and korro is not
# asked. It only inserts text from the history.
history_on_tab() {
  [[ -z ${CALLED[n$1]-} && ${LINES[$1]} == *!* ]]
}
compare_runs_and_requests zsh history_on_tab history_expansion
finish
