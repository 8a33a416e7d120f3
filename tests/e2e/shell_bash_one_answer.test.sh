# A plain line whose answer holds one candidate or none is matched without the
# matching loop; what it offers must still be the value quoted for the shell,
# only when it begins with the word, and nothing after an error or for an
# empty line. An answer that needs more (active help, a file filter) goes the
# long way with the answer already in hand: the program is asked once.
# seconds: 30
source "$TESTS_DIR/shells/lib.sh"
require_program bash
require_bash_completion

generate_scripts bash

# Name | answer | line | what the TAB offers and the compopt calls.
CASES_TABLE=(
  'the one value|build\tRe-run\n:4|korro b|<build> compopt=[+o default]'
  'a value that needs quotes|a b$c\tdesc\n:4|korro a|<a\ b\$c> compopt=[+o default]'
  'a value the word does not begin|alpha\n:4|korro b| compopt=[+o default]'
  'an empty value, for an empty word|\tdesc\n:0|korro |<'"''"'> compopt=[]'
  'an empty value, for a word|\tdesc\n:0|korro b| compopt=[]'
  'no candidate, files|:0|korro build | compopt=[]'
  'an error|build\n:1|korro b| compopt=[]'
  'no space and keep order|build\n:34|korro b|<build> compopt=[-o nospace,-o nosort]'
  'no directive line|build|korro b|<build> compopt=[]'
  'active help with one value|_activeHelp_ hint\nbuild\n:4|korro b|<build> compopt=[+o default]'
  'a file filter|txt\n:8|korro b| compopt=[]'
)

program=""
for row in "${CASES_TABLE[@]}"; do
  IFS='|' read -r name answer line expected <<<"$row"
  program+="$(printf '%q ' complete_case "$name" "$answer" 9 "$line")$NL"
  expect "$name" "$expected"
done
: >"$REQUESTS"
(cd "$FILES" && COLUMNS=80 PATH=$STANDIN_BIN:$ORIG_PATH WORK=$WORK STANDIN_LOG=$REQUESTS \
  timeout -k 10 "$(scaled 60)" bash --norc --noprofile -c \
  "source $(printf %q "$TESTS_DIR/shells/bash_driver.bash")${NL}load_script $(printf %q "$SCRIPT")$NL$program") \
  >"$WORK/results"
compare_results <"$WORK/results"
check "one request a TAB" "${#CASES_TABLE[@]}" "$(lines_in "$REQUESTS")"
finish
