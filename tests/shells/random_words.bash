# shellcheck shell=bash
# Random words for the differential tests, the same for a given seed on every
# machine (bash's RANDOM is seeded and portable): printable ASCII with extra
# weight on what shells treat specially (blanks, tabs, line feeds, quotes,
# backslashes, $, `, !, braces, glob characters, ~) and multi-byte UTF-8.
#
#   random_words SEED COUNT   writes COUNT words to standard output, each
#                             ended by a NUL byte; no word is empty.

# shellcheck disable=SC1003 # '\' is the backslash alone
RANDOM_WORDS_SPECIAL=(' ' $'\t' $'\n' "'" '"' '\' '$' '`' '!' '{' '}' '*' '?' '[' ']' '~'
  '#' ';' '&' '|' '(' ')' '<' '>' '=' '%' ',' '-' '^')
RANDOM_WORDS_ALNUM=abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789
RANDOM_WORDS_PRINTABLE=$(printf '%b' "$(printf '\\%03o' {33..126})")
RANDOM_WORDS_UTF8=('é' 'ß' 'Ω' 'ж' '日本' '€' '🙂' $'\u00a0' $'\u2028')

# Sets CHAR to one character: a letter or digit, a special, a UTF-8 one or any
# printable ASCII one.
random_char() {
  local kind=$((RANDOM % 10))
  if ((kind < 3)); then
    CHAR=${RANDOM_WORDS_ALNUM:RANDOM%${#RANDOM_WORDS_ALNUM}:1}
  elif ((kind < 7)); then
    CHAR=${RANDOM_WORDS_SPECIAL[RANDOM % ${#RANDOM_WORDS_SPECIAL[@]}]}
  elif ((kind < 8)); then
    CHAR=${RANDOM_WORDS_UTF8[RANDOM % ${#RANDOM_WORDS_UTF8[@]}]}
  else
    CHAR=${RANDOM_WORDS_PRINTABLE:RANDOM%${#RANDOM_WORDS_PRINTABLE}:1}
  fi
}

random_words() {
  local seed=$1 count=$2 i n word CHAR
  RANDOM=$seed
  for ((i = 0; i < count; i++)); do
    word=
    for ((n = 1 + RANDOM % 12; n > 0; n--)); do
      random_char
      word+=$CHAR
    done
    printf '%s\0' "$word"
  done
}
