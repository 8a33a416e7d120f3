# Times a whole TAB in zsh: `zle complete-word` run from a widget of an
# interactive zsh on a pseudo-terminal, with the line in BUFFER and the cursor
# at its end. Run as `zsh -f bench/tab/zsh.zsh`; the common settings are
# described in bench/tab/README.md. This shell only drives the other one and
# reads what it shows, so that the terminal never fills up.
zmodload zsh/zpty || exit 1
local tab_dir=${0:A:h}
rm -f $TAB_OUT.*(N)
# zpty runs its command as a line of shell code: every value is quoted.
local -a pass=(HOME="$HOME" TERM=xterm PATH="$PATH" LC_ALL=C.UTF-8 COLUMNS=200 LINES=50)
local name
for name in TAB_SIDES TAB_LINE TAB_WARMUP TAB_CALLS TAB_ROUNDS TAB_OUT FLOOR_ANSWER; do
  pass+=("$name=${(P)name-}")
done
zpty z "env -i ${(j: :)${(@q)pass}} zsh -f -i"
zpty -w z "source ${(q)tab_dir}/zsh_widget.zsh"
zpty -w -n z $'\C-xt'
local x
local -F deadline=$(( SECONDS + 600 ))
while [[ ! -e $TAB_OUT.done ]]; do
  (( SECONDS < deadline )) || { print -u2 "zsh: the TABs did not finish"; zpty -d z; exit 1; }
  while zpty -rt z x 2>/dev/null; do [[ -n ${TAB_DEBUG-} ]] && print -rn -- "$x" >>$TAB_DEBUG; done
  sleep 0.05
done
zpty -d z
