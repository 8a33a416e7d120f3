# A long word on the line: korro's bash script takes its quotes off in time that
# grows with its length, and the word reaches korro intact. The figures are
# printed, never checked; a script whose cost grew with the square of the
# length would not finish the 128,000-pair word before the guard below.
#
# Timed: the script's own work on a TAB, from the words as _init_completion
# gives them to the request korro receives (one stand-in run included).
# bash-completion's word splitting, which runs first on every TAB, is left out:
# bash-completion 2.11 itself spends seconds on a word of a few thousand
# characters.
source "$TESTS_DIR/shells/lib.sh"
require_program bash
require_bash_completion

generate_scripts bash
export STANDIN_LOG=$REQUESTS STANDIN_ANSWER=':4'

# repeat N TEXT: TEXT N times, in REPLY, by doubling: bash's ${x//...} takes
# seconds over so many matches.
repeat() {
  local -i n=$1
  local part=$2
  REPLY=""
  for ((; n > 0; n >>= 1)); do
    ((n & 1)) && REPLY+=$part
    part+=$part
  done
}

# Name, pairs, the text a pair is typed as, the text korro receives for it, and
# the quote the word is in.
# shellcheck disable=SC2016 # text as typed
FORMS=(
  'backslash pairs|16000|\a|a|'
  'backslash pairs|128000|\a|a|'
  'escapes in double quotes|16000|\$|$|"'
  'single quotes|16000|a\|a\|'"'"
  "ANSI-C quotes|16000|\\t|$TAB|\$'"
)

# For each form: the word under the cursor is built and the request for it
# timed, in microseconds.
# shellcheck disable=SC2016 # the program of the bash under test
program='source /usr/share/bash-completion/bash_completion
source "$1"
shift
'"$(declare -f repeat)"'
for form; do
  IFS="|" read -r name pairs typed _ quote <<<"$form"
  repeat "$pairs" "$typed"
  word=$quote$REPLY${quote#\$}
  words=(korro "$word") cword=1 cur=$word
  t0=${EPOCHREALTIME/[.,]/}
  __korro_request
  printf "%s\t%d\n" "$pairs $name" $((${EPOCHREALTIME/[.,]/} - t0))
done'
expected_requests=""
for form in "${FORMS[@]}"; do
  IFS='|' read -r _ pairs _ received _ <<<"$form"
  repeat "$pairs" "$received"
  expected_requests+="request <__complete> <$REPLY> active-help=unset$NL"
done

: >"$REQUESTS"
timings=$(cd "$FILES" && PATH=$STANDIN_BIN:$ORIG_PATH timeout -k 10 "$(scaled 120)" \
  bash --norc --noprofile -c "$program" bash "$SCRIPT" "${FORMS[@]}")
for form in "${FORMS[@]}"; do
  IFS='|' read -r name pairs _ <<<"$form"
  line=$(grep -F "$pairs $name$TAB" <<<"$timings")
  if [[ -n $line ]]; then
    micros=${line##*"$TAB"}
    printf '# %s: %d.%03d s\n' "${line%"$TAB"*}" $((micros / 1000000)) $((micros / 1000 % 1000))
  fi
  check "a TAB on $pairs $name finishes" yes "$([[ -n $line ]] && echo yes || echo no)"
done
# The words are too long to show: a difference is told by its size.
received=$(<"$REQUESTS")$NL
if [[ $received == "$expected_requests" ]]; then
  check "every long word reaches korro intact" intact intact
else
  check "every long word reaches korro intact" "${#expected_requests} characters" "${#received} characters, not the same"
fi
finish
