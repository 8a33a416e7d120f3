# Sourced into the interactive zsh that bench/tab/zsh.zsh drives: the widget
# on ^Xt runs every round and writes the figures.
autoload -Uz compinit && compinit -u -d "$TAB_OUT.zcompdump"
zmodload zsh/datetime
# Long lists are shown whole, with no question first: a question would wait
# for a key.
LISTMAX=1000000
zstyle ':completion:*' list-prompt ''
zstyle ':completion:*' select-prompt ''

_tab_tabs() {
  local i
  for ((i = 0; i < $1; i++)); do
    BUFFER=$TAB_LINE
    CURSOR=${#BUFFER}
    zle complete-word
  done
}

# CPU time of the shell and its waited-for children so far, in clock ticks,
# into REPLY.
_tab_cpu_ticks() {
  local -a stat
  read -rA stat </proc/self/stat
  REPLY=$(( stat[14] + stat[15] + stat[16] + stat[17] ))
}

_tab_rounds() {
  local -a sides=("${(@f)TAB_SIDES}") order rows REPLY
  local base_path=$PATH round n c0 c1
  local -F ticks=$(getconf CLK_TCK)
  local -F start end
  local -A wall cpu
  for ((round = 1; round <= TAB_ROUNDS; round++)); do
    order=({1..${#sides}})
    # Every other round runs the sides in the opposite order.
    (( round % 2 )) || order=("${(@Oa)order}")
    for n in $order; do
      PATH=${sides[n]#*$'\t'}:$base_path
      source ${sides[n]%%$'\t'*}
      _tab_tabs $TAB_WARMUP
      (( round > 1 )) || print -r -- "$BUFFER" >$TAB_OUT.side$n.offered
      _tab_cpu_ticks && c0=$REPLY
      start=$EPOCHREALTIME
      _tab_tabs $TAB_CALLS
      end=$EPOCHREALTIME
      _tab_cpu_ticks && c1=$REPLY
      wall[$n]=$(printf %.9f $(( (end - start) / TAB_CALLS )))
      cpu[$n]=$(printf %.9f $(( (c1 - c0) / ticks / TAB_CALLS )))
    done
    rows=("command,mean,stddev,median,user,system,min,max")
    for n in {1..${#sides}}; do
      rows+=("side$n,$wall[$n],0,$wall[$n],$cpu[$n],0,$wall[$n],$wall[$n]")
    done
    print -rl -- $rows >$TAB_OUT.$round.csv
  done
  BUFFER=
  : >$TAB_OUT.done
}
zle -N _tab_rounds
bindkey '^Xt' _tab_rounds
