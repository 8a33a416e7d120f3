# Types lines into an interactive zsh through zsh/zpty, each followed by TAB and
# a key that empties the buffer, and returns once zsh has handled them all.
#
# Usage: zsh -f zsh_typist.zsh RC LINES
#   RC     file the interactive `zsh -f -i` sources first (compinit, the script)
#   LINES  the lines to type, each ended by a NUL byte
# STANDIN_LOG, STANDIN_ANSWER and BASH_COMP_DEBUG_FILE are passed on to zsh.
zmodload zsh/zpty || exit 1

local rc=$1 lines_file=$2 marks=$WORK/typist-marks
: >"$marks"
zpty z env -i HOME="$HOME" TERM=xterm PATH="$PATH" LC_ALL=C.UTF-8 COLUMNS=200 LINES=50 \
  STANDIN_LOG="$STANDIN_LOG" STANDIN_ANSWER="$STANDIN_ANSWER" \
  BASH_COMP_DEBUG_FILE="$BASH_COMP_DEBUG_FILE" zsh -f -i

# The pty's output is not looked at; reading it keeps zsh from blocking on it.
drain() { local x; while zpty -rt z x 2>/dev/null; do :; done; }

# ^Xm appends a line to $marks: once it shows, zsh has read all typed before.
local -i sent=0
mark() {
  local i
  zpty -w -n z $'\C-xm'
  (( ++sent ))
  for i in {1..3000}; do
    drain
    (( $(wc -l <"$marks") >= sent )) && return 0
    sleep 0.02
  done
  print -u2 "zsh did not come back after mark $sent"
  exit 1
}

zpty -w z "source ${(q)rc}; _typist_mark() { print >>${(q)marks} }; zle -N _typist_mark; bindkey '^Xm' _typist_mark; bindkey '^U' kill-buffer"
mark

# A tab or line feed in a line is typed after Ctrl-V, as itself.
local line keys
local -i count=0
for line in "${(@0)$(<$lines_file)}"; do
  [[ -n $line ]] || continue
  keys=${line//$'\t'/$'\C-v\t'}
  keys=${keys//$'\n'/$'\C-v\n'}
  zpty -w -n z "$keys"$'\t\C-u'
  drain
  # Less than the terminal's input buffer goes ahead of zsh.
  (( ++count % 20 )) || mark
done
mark
zpty -d z
