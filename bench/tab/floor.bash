# The floor completer of bash: runs a static program that prints the answer
# (bench/floor/answer.c, on PATH as floor_answer) and offers the first field
# of each candidate line that starts with the word, in the fewest steps bash
# has. A directive of 0 leaves the word to readline's file-name completion,
# as `complete -o default` does for korro.
_floor_korro() {
  local line answer
  answer=$(floor_answer)
  COMPREPLY=()
  while IFS= read -r line; do
    [[ $line == :* || $line != "$2"* ]] || COMPREPLY+=("${line%%$'\t'*}")
  done <<<"$answer"
}
complete -o default -F _floor_korro korro
