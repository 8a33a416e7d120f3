# Types lines into an interactive zsh through zsh/zpty, each followed by TAB and
# a key that empties the buffer, and waits for zsh to have handled each line
# before it types the next: a loaded zsh must never have keys queued ahead of it.
#
# Usage: zsh -f zsh_typist.zsh RC LINES PROGRESS
#   RC        file the interactive `zsh -f -i` sources first (compinit, the script)
#   LINES     the lines to type, each ended by a NUL byte
#   PROGRESS  gets the number of lines zsh has handled, after each one, so that
#             a caller that had to stop the typist can say where zsh stood
# STANDIN_LOG, STANDIN_ANSWER and BASH_COMP_DEBUG_FILE are passed on to zsh.
zmodload zsh/zpty || exit 1

local rc=$1 lines_file=$2 progress=$3
print 0 >|$progress
zpty z env -i HOME="$HOME" TERM=xterm PATH="$PATH" LC_ALL=C.UTF-8 COLUMNS=200 LINES=50 \
  STANDIN_LOG="$STANDIN_LOG" STANDIN_ANSWER="$STANDIN_ANSWER" \
  BASH_COMP_DEBUG_FILE="$BASH_COMP_DEBUG_FILE" zsh -f -i

# ^Xm makes zsh print "\1mark-N\2" (N counts the marks). Once it shows, zsh has
# handled every key typed before it. Typed text cannot fake it: zsh echoes a
# control character as ^A. Reading up to the mark also drains the terminal, so
# zsh never blocks on its output. There is no time limit here: the caller runs
# the typist under one.
local -i marks=0
mark() {
  local seen
  zpty -w -n z $'\C-xm'
  (( ++marks ))
  zpty -r z seen "*"$'\1'"mark-$marks"$'\2'
}

zpty -w z "source ${(q)rc}; _typist_mark() { print -rn -- \$'\\1'mark-\$(( ++_typist_marks ))\$'\\2' }; zle -N _typist_mark; bindkey '^Xm' _typist_mark; bindkey '^U' kill-buffer"
mark

# A tab or line feed in a line is typed after Ctrl-V, as itself.
local line keys
local -i count=0
for line in "${(@0)$(<$lines_file)}"; do
  [[ -n $line ]] || continue
  keys=${line//$'\t'/$'\C-v\t'}
  keys=${keys//$'\n'/$'\C-v\n'}
  zpty -w -n z "$keys"$'\t\C-u'
  mark
  print $(( ++count )) >|$progress
done
zpty -d z
