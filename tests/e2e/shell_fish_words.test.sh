# fish completion, differential: seeded random words (tests/shells/random_words.bash)
# typed on a korro line in four ways (tests/shells/fish_words.fish). The words
# the script sends the program must be the words fish itself passes to a
# command; where fish expands what the script passes on as typed, the
# difference must be one of the known ones below.
#
# The suite runs a fixed seed. A longer run with a random seed, which it prints
# so that a failure can be repeated with DIFF_SEED=<seed>:
#   DIFF_SEED=random DIFF_COUNT=20000 KORRO=$PWD/build-fish/korro TESTS_DIR=$PWD/tests \
#     bash tests/e2e/shell_fish_words.test.sh
# labels: slow
# seconds: 39
source "$TESTS_DIR/shells/lib.sh"
# shellcheck source=../shells/random_words.bash
source "$TESTS_DIR/shells/random_words.bash"
require_program fish

SEED=${DIFF_SEED:-20240611}
COUNT=${DIFF_COUNT:-2000}
[[ $SEED == random ]] && SEED=$((RANDOM * 32768 + RANDOM))
printf '# seed %s, %s words\n' "$SEED" "$COUNT"

# The known differences. Each comes from the typed form, whose $ * ? ~ { } %
# are bare: fish expands them, or refuses the line, where the script sends the
# word as fish passes it with them escaped. None of them runs anything: "(" is
# escaped in every form, so no command substitution can form, and the script
# never evaluates a word.
declare -A KNOWN=(
  ["fish expands: variable"]='a $ expands a variable, or fish refuses the line'
  ["fish expands: glob"]='* and ? match file names, or fish refuses the line (none match here)'
  ["fish expands: brace"]='braces expand to several words, or fish refuses unbalanced ones'
  ["fish expands: home"]='a leading ~ is a home directory, or fish refuses an unknown user'
  ["fish expands: process"]='a leading %self is the shell process'
  # Lines fish cannot parse (a "}" with no "{", a "$" before no name), or a word
  # fish completes itself (a variable name, a user's home): fish does not ask.
  ["fish asks for nothing"]='fish asks no completion from the script for this line'
  # An open brace: fish cannot run the line, and its tokenizer, which the
  # script uses, takes the rest of the line into the word.
  ["an unclosed brace takes in the rest of the line"]='fish cannot run the line; the script sends the words of fish tokenizer'
  # A word of nothing but U+2028, which fish reads as blank: at the cursor the
  # script sends the empty word that a cursor after a blank has.
  ["fish passes no word"]='at the cursor the current word is empty, as after a blank'
)

generate_script "$WORK/korro.fish" fish
WORDS=$WORK/words
random_words "$SEED" "$COUNT" >"$WORDS"
# An empty directory: a glob matches nothing there.
mkdir "$WORK/empty"
(cd "$WORK/empty" && PATH=$STANDIN_BIN:$ORIG_PATH STANDIN_LOG=$WORK/requests \
  timeout -k 10 "$(scaled 600)" fish --no-config "$SHELLS_DIR/fish_words.fish" "$WORK/korro.fish" "$WORDS") \
  >"$WORK/results" 2>"$WORK/stderr"

declare -A known_seen=()
unexplained=""
compared=0
while IFS= read -r line; do
  case $line in
    '') ;; # fish's messages about refused lines end with blank lines
    "words "*) compared=${line#words } ;;
    "known "*)
      reason=${line#known }
      if [[ -v KNOWN[$reason] ]]; then
        known_seen[$reason]=$((${known_seen[$reason]-0} + 1))
      else
        unexplained+=$line$NL
      fi
      ;;
    *) unexplained+=$line$NL ;;
  esac
done <"$WORK/results"

check "every word compared" "$COUNT" "$compared"
check "the script sends every word as fish passes it, but for the known differences" "" "$unexplained"
for reason in "${!known_seen[@]}"; do
  printf '# known difference, %s cases: %s (%s)\n' "${known_seen[$reason]}" "$reason" "${KNOWN[$reason]}"
done
finish
