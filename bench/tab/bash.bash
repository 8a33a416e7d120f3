# Times a whole TAB in bash: the function that `complete -F` registered for
# korro, called as readline calls it (COMP_WORDS, COMP_CWORD, COMP_LINE,
# COMP_POINT), with bash-completion loaded. Run as
# `bash --norc --noprofile bench/tab/bash.bash`; the common settings are
# described in bench/tab/README.md.

# shellcheck source=/dev/null
source /usr/share/bash-completion/bash_completion

# compopt works only inside a completion that readline started: outside one it
# fails with a message. Both sides call it the same way.
compopt() { :; }

IFS=$'\n' read -r -d '' -a sides <<<"$TAB_SIDES"
read -r -a COMP_WORDS <<<"$TAB_LINE"
[[ $TAB_LINE == *' ' ]] && COMP_WORDS+=("")
COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
COMP_LINE=$TAB_LINE
COMP_POINT=${#TAB_LINE}
COMP_TYPE=9
COMP_KEY=9
base_path=$PATH

tabs() {
  local i
  for ((i = 0; i < $1; i++)); do
    COMPREPLY=()
    "$function" korro "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  done
}

# CPU time of the shell and its waited-for children so far, in clock ticks,
# into $1; read by the shell itself, as a subshell would read its own.
cpu_ticks() {
  local stat
  read -r -a stat </proc/self/stat
  printf -v "$1" %d $((stat[13] + stat[14] + stat[15] + stat[16]))
}

ticks=$(getconf CLK_TCK) c0=0 c1=0
for ((round = 1; round <= TAB_ROUNDS; round++)); do
  declare -A wall=() cpu=()
  # Every other round runs the sides in the opposite order.
  order=("${!sides[@]}")
  ((round % 2)) || mapfile -t order < <(printf '%s\n' "${order[@]}" | tac)
  for n in "${order[@]}"; do
    # Loaded here, not in a function: a `declare` in the script stays global.
    PATH=${sides[n]#*$'\t'}:$base_path
    hash -r
    # shellcheck source=/dev/null
    source "${sides[n]%%$'\t'*}"
    function=$(complete -p korro)
    function=${function#* -F }
    function=${function%% *}
    tabs "$TAB_WARMUP"
    ((round > 1)) || printf '%s\n' "${COMPREPLY[@]}" >"$TAB_OUT.side$n.offered"
    cpu_ticks c0 && start=$EPOCHREALTIME
    tabs "$TAB_CALLS"
    end=$EPOCHREALTIME && cpu_ticks c1
    wall[$n]=$(awk -v a="$start" -v b="$end" -v n="$TAB_CALLS" 'BEGIN { printf "%.9f", (b - a) / n }')
    cpu[$n]=$(awk -v a="$c0" -v b="$c1" -v n="$TAB_CALLS" -v t="$ticks" 'BEGIN { printf "%.9f", (b - a) / t / n }')
  done
  {
    echo "command,mean,stddev,median,user,system,min,max"
    for n in "${!sides[@]}"; do
      echo "side$n,${wall[$n]},0,${wall[$n]},${cpu[$n]},0,${wall[$n]},${wall[$n]}"
    done
  } >"$TAB_OUT.$round.csv"
done
