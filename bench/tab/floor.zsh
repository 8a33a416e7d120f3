# The floor completer of zsh: runs a static program that prints the answer
# (bench/floor/answer.c, on PATH as floor_answer) and adds the first field of
# each candidate line; compadd keeps those that fit the word. A directive of 0
# offers file names, with _files.
_floor_korro() {
  local -a lines values
  lines=("${(@f)$(floor_answer)}")
  if [[ ${lines[-1]} == :0 ]]; then
    _files
    return
  fi
  values=("${(@)lines[1,-2]%%$'\t'*}")
  compadd -a values
}
compdef _floor_korro korro
