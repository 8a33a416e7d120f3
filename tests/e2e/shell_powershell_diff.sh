# PowerShell completion, differential: random words (tests/shells/random_words.bash)
# and a few fixed ones, quoted in one of PowerShell's two styles (DIFF_STYLE
# single or double; each style is a test of its own, so that each fits its
# time limit on a busy machine, where starting processes from PowerShell is
# slow). What PowerShell
# itself passes to a native program for the typed word must be the word
# korro's request carries on TAB, as an earlier word and as the current word.
# Unquoted words are not part of this: there korro deliberately gets "$VAR",
# "~" and globs as typed, unexpanded.
#
# A longer run with a random seed (the seed is printed; DIFF_SEED=N repeats it),
# from the top of the checkout:
#   KORRO=$PWD/build-linux/korro TESTS_DIR=$PWD/tests DIFF_SEED=random DIFF_COUNT=20000 \
#     DIFF_STYLE=single bash tests/e2e/shell_powershell_diff.sh
PWSH=$(command -v pwsh || printf '%s' "$HOME/.dotnet/tools/pwsh")
source "$TESTS_DIR/shells/lib.sh"
source "$SHELLS_DIR/random_words.bash"
[[ -x $PWSH ]] || {
  echo "not ok - pwsh is not installed (scripts/install-pwsh.sh installs it)"
  exit 1
}

case ${DIFF_STYLE-} in
single | double) ;;
*)
  echo "not ok - DIFF_STYLE must be single or double, not '${DIFF_STYLE-}'"
  exit 1
  ;;
esac
SEED=${DIFF_SEED:-7151}
[[ $SEED == random ]] && SEED=$((SRANDOM % 32768))
COUNT=${DIFF_COUNT:-1500}
echo "# seed $SEED, $COUNT random words, $DIFF_STYLE quotes"

generate_scripts powershell ps1

# The native program the typed words are run with: its arguments, NUL-ended.
ARGV_BIN=$WORK/argv-bin
mkdir -p "$ARGV_BIN"
# shellcheck disable=SC2016 # the program's own text
printf '#!/bin/sh\nprintf "%%s\\0" "$@" >"$ARGV_OUT"\n' >"$ARGV_BIN/argv"
chmod +x "$ARGV_BIN/argv"

# Single quotes: every single quote mark PowerShell knows (', U+2018 to U+201B)
# ends the string unless doubled.
ps_single() {
  local word=$1 mark
  for mark in "'" $'\u2018' $'\u2019' $'\u201a' $'\u201b'; do word=${word//"$mark"/"$mark$mark"}; done
  REPLY="'$word'"
}
# Double quotes: a backtick before itself, "$" and every double quote mark
# (", U+201C to U+201E); line breaks and tabs as escapes.
ps_double() {
  local word=${1//\`/\`\`} mark
  for mark in '$' '"' $'\u201c' $'\u201d' $'\u201e'; do word=${word//"$mark"/\`"$mark"}; done
  word=${word//$'\n'/\`n}
  word=${word//$'\r'/\`r}
  word=${word//$'\t'/\`t}
  REPLY="\"$word\""
}

# Shows a word on one line, as the driver escapes the requests.
escape() {
  local text=${1//\\/\\\\}
  text=${text//$TAB/\\t}
  text=${text//$NL/\\n}
  REPLY=${text//$'\r'/\\r}
}

# Words random_words does not make: PowerShell's other quote marks and dashes,
# a carriage return, and globs and "~" that match in the directory the
# completion runs in (a.txt, b.md, c.log, docs, sub).
# shellcheck disable=SC2016,SC2088,SC1110,SC1111,SC1112 # nothing here is expanded; the quote marks are the point
FIXED=(
  ‘ ’ ‚ ‛ “ ” „ 'it’s' '“a”' '‘b’' "'‘’‚‛\"“”„" '`‘' '`“' '$‘' '„$x“'
  '–x' '—x:y' '―' '-x:a b' '--flag=a b' '-' '--' '-%' '--%' '--%x' '––%' '—%'
  '*' '*.txt' '?.md' '[abc].txt' 's*' '~' '~/' '~/x' '~root'
  $'a\rb' $'\r' ' ' $'\t' '`' '``' '`n' '$' '$HOME' '$(New-Item ran)' '@(1)' '#' '<#x#>'
)

WORDS=("${FIXED[@]}")
while IFS= read -r -d '' word; do
  WORDS+=("$word")
done < <(random_words "$SEED" "$COUNT")

TYPED=()
for word in "${WORDS[@]}"; do
  "ps_$DIFF_STYLE" "$word"
  TYPED+=("$REPLY")
done
for ((i = 0; i < ${#TYPED[@]}; i++)); do
  printf '%d\0%s\0' "$i" "${TYPED[i]}"
done >"$CASES"

(cd "$FILES" && STANDIN_LOG=$REQUESTS ARGV_OUT=$WORK/argv.out timeout -k 10 "$(scaled $((120 + COUNT / 5)))" \
  env PATH="$STANDIN_BIN:$ARGV_BIN:$ORIG_PATH" POWERSHELL_TELEMETRY_OPTOUT=1 POWERSHELL_UPDATECHECK=Off \
  "$PWSH" -NoProfile -NonInteractive -File "$SHELLS_DIR/pwsh_diff_driver.ps1" "$SCRIPT" "$CASES") >"$WORK/results"
status=$?

# A logged request, escaped, as its words alone.
request_words() {
  local words=${1#'request <__complete>'}
  words=${words%' active-help=0\n'}
  REPLY=${words# }
}

# Differences that are known, and why none of them can run code. The request is
# an argument vector the script builds from the parsed line; nothing typed is
# ever evaluated, so a difference is only ever a word korro sees otherwise.
#
# PowerShell takes a quoted "--%" for its stop-parsing token when it runs the
# line: it passes no argument for it (an empty one when it is last) and joins
# and splits again the arguments after it. korro gets the word as typed.
KNOWN="\
korro \"--%\" x: PowerShell passes <x>, korro gets <--%> <x>
korro \"--%\": PowerShell passes <>, korro gets <--%>
korro '--%' x: PowerShell passes <x>, korro gets <--%> <x>
korro '--%': PowerShell passes <>, korro gets <--%>"
QUOTE=\'
[[ $DIFF_STYLE == double ]] && QUOTE=\"
KNOWN=$(grep -F "korro $QUOTE" <<<"$KNOWN")

differences=()
summary=
while IFS=$TAB read -r id position expected received; do
  if [[ $id == checked* ]]; then
    summary=$id
    continue
  fi
  escape "${TYPED[id]}"
  line="korro $REPLY"
  [[ $position == earlier ]] && line+=" x"
  request_words "$expected"
  line+=": PowerShell passes $REPLY"
  request_words "$received"
  differences+=("$line, korro gets $REPLY")
done <"$WORK/results"

check "nothing typed ran: no file \"ran\"" no "$([[ -e $FILES/ran ]] && echo yes || echo no)"
check "the driver ran every word" "status 0, checked ${#TYPED[@]} words" "status $status, ${summary%%,*}"
echo "# $summary"
# A word the random ones repeat is reported once.
check "PowerShell passes every quoted word as korro's request carries it, known differences aside" \
  "$KNOWN" "$(printf '%s\n' "${differences[@]}" | LC_ALL=C sort -u | head -40)"

finish
