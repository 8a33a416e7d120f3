# Calls the completion function that a generated script registered for korro the
# way bash does on TAB, in a non-interactive bash, and prints what it produced.
# Sourced by a `bash --norc --noprofile` whose commands come from the test.

# shellcheck source=/dev/null
source /usr/share/bash-completion/bash_completion

# compopt only works inside a real completion: record its calls instead. The
# script asks `type -t compopt` whether it is the builtin when it registers, so
# that must still say so.
compopt() {
  local IFS=' '
  COMPOPT_CALLS+=("$*")
}
type() {
  if [[ $* == "-t compopt" ]]; then
    echo builtin
  else
    builtin type "$@"
  fi
}

load_script() {
  # shellcheck source=/dev/null
  source "$1"
  COMPLETION_FN=$(complete -p korro)
  COMPLETION_FN=${COMPLETION_FN#* -F }
  COMPLETION_FN=${COMPLETION_FN%% *}
}

# Splits LINE into COMP_WORDS as readline does with the default word breaks:
# blanks separate words unless quoted or escaped, "=" and ":" outside quotes are
# words of their own, and every word keeps its quotes and backslashes.
split_words() {
  local line=$1 word="" quote="" char
  local -i i
  COMP_WORDS=()
  for ((i = 0; i < ${#line}; i++)); do
    char=${line:i:1}
    if [[ -n $quote ]]; then
      # A backslash escapes the next character in "..." and in $'...'.
      [[ $quote != "'" && $char == \\ ]] && char=${line:i++:2}
      [[ $char == "${quote#$}" ]] && quote=""
      word+=$char
    elif [[ $char == \\ ]]; then
      word+=${line:i++:2}
    elif [[ $char == [\'\"] ]]; then
      word+=$char
      quote=$char
      [[ $char == "'" && $word == *"\$'" ]] && quote="\$'"
    elif [[ $char == ' ' || $char == [=:] ]]; then
      [[ -n $word ]] && COMP_WORDS+=("$word")
      [[ $char != ' ' ]] && COMP_WORDS+=("$char")
      word=""
    else
      word+=$char
    fi
  done
  [[ -n $word || $line == *' ' || $line == '' ]] && COMP_WORDS+=("$word")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
}

# complete_case NAME ANSWER COMP_TYPE LINE [CURSOR]: the stand-in answers with
# ANSWER; TAB is pressed with the cursor at CURSOR (default: end of LINE).
# Prints NAME, a tab, the candidates as <...>, the compopt calls, what the
# function printed, and "ran=canary" when a file named canary appeared in the
# working directory (the cases that would run code create it).
complete_case() {
  local name=$1 cursor=${5-${#4}} out=$WORK/function-output
  export STANDIN_ANSWER=$2
  COMP_TYPE=$3
  COMP_KEY=9
  COMP_LINE=$4
  COMP_POINT=$cursor
  split_words "${4:0:cursor}"
  local cword=$COMP_CWORD
  split_words "$4"
  COMP_CWORD=$cword
  COMPREPLY=()
  COMPOPT_CALLS=()
  "$COMPLETION_FN" korro "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]-}" >"$out"
  printf '%s\t' "$name"
  # File names come in directory order; bash sorts them before showing them.
  [[ " ${COMPOPT_CALLS[*]} " == *" -o filenames "* ]] && mapfile -t COMPREPLY < <(printf '%s\n' "${COMPREPLY[@]}" | sort)
  ((${#COMPREPLY[@]} == 0)) || printf "<%s>" "${COMPREPLY[@]}"
  printf ' compopt=[%s]' "$(IFS=,; printf '%s' "${COMPOPT_CALLS[*]}")"
  if [[ -s $out ]]; then
    printf ' printed=%q' "$(<"$out")"
  fi
  [[ -e canary ]] && rm -f canary && printf ' ran=canary'
  printf '\n'
}
