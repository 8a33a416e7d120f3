# A long word on the line: korro's zsh script takes its quotes off with zsh's
# own ${(Q)...}, in time that grows with its length, and the word reaches korro
# intact. The figures are printed, never checked.
#
# Timed: _korro itself, called by a completion widget of its own in an
# interactive zsh (zpty). zsh's _main_complete, which runs it on a real TAB, is
# left out: by itself it spends seconds on a word of some ten thousand
# characters.
source "$TESTS_DIR/shells/lib.sh"
require_program zsh

generate_scripts zsh
export STANDIN_LOG=$REQUESTS

# Name, pairs, the text a pair is typed as, the text korro receives for it, and
# the quote the word is in.
# shellcheck disable=SC2016 # text as typed
FORMS=(
  'backslash pairs|16000|\a|a|'
  'escapes in double quotes|16000|\$|$|"'
  'single quotes|16000|a\|a\|'"'"
  "ANSI-C quotes|16000|\\t|$TAB|\$'"
)

# For each form, the line "korro WORD" is put in the buffer and completed; the
# widget appends "pairs name<TAB>microseconds" to the timings file.
# shellcheck disable=SC2016 # the program of the zsh under test
cat >"$WORK/zshrc" <<RC
autoload -Uz compinit && compinit -u -d $(printf %q "$WORK/zcompdump")
source $(printf %q "$SCRIPT")
zmodload zsh/datetime
_timed() {
  local t0=\$EPOCHREALTIME
  _korro
  printf '%s\t%.0f\n' "\$KORRO_FORM" \$(( (EPOCHREALTIME - t0) * 1e6 )) >>$(printf %q "$WORK/timings")
}
zle -C timed complete-word _timed
bindkey '^I' timed
# long N PAIR QUOTE: ^Xl then completes "korro " and N times PAIR, in QUOTE.
long() {
  local pair=\$2 close=\${3#\\\$}
  LONG_LINE="korro \$3\${(pl:\$1 * \$#pair::\$pair:)}\$close"
}
_long() {
  BUFFER=\$LONG_LINE CURSOR=\$#LONG_LINE
  zle timed
  BUFFER=
}
zle -N _long
bindkey '^Xl' _long
RC
# shellcheck disable=SC2016 # the program of the zsh under test
(cd "$FILES" && env PATH="$STANDIN_BIN:$ORIG_PATH" WORK="$WORK" STANDIN_ANSWER=':1' timeout -k 10 "$(scaled 120)" zsh -f -c '
  zmodload zsh/zpty || exit 1
  zpty z env -i HOME="$HOME" TERM=xterm PATH="$PATH" LC_ALL=C.UTF-8 STANDIN_LOG="$STANDIN_LOG" \
    STANDIN_ANSWER="$STANDIN_ANSWER" zsh -f -i
  drain() { local x; while zpty -rt z x 2>/dev/null; do :; done; }
  zpty -w z "source ${(q)1}"
  local -i done=0
  for form in "${@:2}"; do
    IFS="|" read -r name pairs pair _ quote <<<"$form"
    zpty -w z "KORRO_FORM=${(q):-$pairs $name}; long $pairs ${(q)pair} ${(q)quote}"
    zpty -w -n z $'"'"'\C-xl'"'"'
    (( ++done ))
    local -F deadline=$(( SECONDS + 60 * ${KORRO_TEST_TIME_SCALE:-1} ))
    while (( SECONDS <= deadline )); do
      drain
      [[ -e $WORK/timings ]] && (( $(wc -l <$WORK/timings) >= done )) && break
      sleep 0.02
    done
  done
  zpty -d z' zsh "$WORK/zshrc" "${FORMS[@]}")

expected_requests=""
for form in "${FORMS[@]}"; do
  IFS='|' read -r name pairs _ received _ <<<"$form"
  line=""
  [[ -e $WORK/timings ]] && line=$(grep -F "$pairs $name$TAB" "$WORK/timings")
  if [[ -n $line ]]; then
    micros=${line##*"$TAB"}
    printf '# %s: %d.%03d s\n' "${line%"$TAB"*}" $((micros / 1000000)) $((micros / 1000 % 1000))
  fi
  check "a TAB on $pairs $name finishes" yes "$([[ -n $line ]] && echo yes || echo no)"
  printf -v word '%*s' "$pairs" ''
  expected_requests+="request <__complete> <${word// /"$received"}> active-help=unset$NL"
done
# The words are too long to show: a difference is told by its size.
received=""
[[ -e $REQUESTS ]] && received=$(<"$REQUESTS")$NL
if [[ $received == "$expected_requests" ]]; then
  check "every long word reaches korro intact" intact intact
else
  check "every long word reaches korro intact" "${#expected_requests} characters" "${#received} characters, not the same"
fi
finish
