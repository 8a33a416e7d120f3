# The floor completer of bash: runs a static program that prints the answer
# (bench/floor/answer.c, on PATH as floor_answer) and offers the first field
# of each candidate line that starts with the word, in the fewest steps bash
# has: the answer is split in memory, with globbing off for this function
# only. A directive of 0 leaves the word to readline's file-name completion,
# as `complete -o default` does for korro.
_floor_korro() {
  local - answer value IFS=$'\n'
  local -a lines
  set -f
  answer=$(floor_answer)
  # shellcheck disable=SC2206 # split at line feeds, globbing off
  lines=($answer)
  COMPREPLY=()
  for value in "${lines[@]%%$'\t'*}"; do
    [[ $value == :* || $value != "$2"* ]] || COMPREPLY+=("$value")
  done
}
complete -o default -F _floor_korro korro
