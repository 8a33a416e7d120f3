# Sourced into the interactive zsh that zsh_driver.zsh drives. Sets up the
# completion system and records what each TAB offered in $PROBE_OUT:
#   - every compadd call that adds matches, as "[flags] match{display} ...",
#     counting only the matches for the word on the line;
#   - messages (compadd -x) as "message{...}";
#   - the number of matches, then the line after insertion (^Xb).

autoload -Uz compinit && compinit -u -d "$PROBE_DUMP"
zstyle ':completion:*' list-prompt ''
zstyle ':completion:*' select-prompt ''
LISTMAX=10000

typeset -ga PROBE_LOG

compadd() {
  local -a args=("$@") matched shown
  local -A o
  zparseopts -D -A o -- P: S: p: s: i: I: W: d: J: V: X: x: r: R: M+: F: O: A: D+: E: \
    a k f e q Q 1 2 n U C l o: 2>/dev/null
  # Calls that only look at matches add nothing.
  if (( ${+o[-O]} || ${+o[-A]} || ${+o[-D]} )); then
    builtin compadd "${args[@]}"
    return
  fi
  if (( ${+o[-x]} )); then
    PROBE_LOG+=("message{${o[-x]}}")
  fi
  builtin compadd -O matched "${args[@]}"
  if (( ${#matched} )); then
    local flags="" i entry
    (( ${+o[-S]} )) && flags+=" S='${o[-S]}'"
    (( ${+o[-P]} )) && flags+=" P='${o[-P]}'"
    (( ${+o[-V]} )) || [[ ${o[-o]-} == *nosort* ]] && flags+=" unsorted"
    (( ${+o[-f]} )) && flags+=" files"
    if (( ${+o[-d]} )); then
      shown=("${(@P)o[-d]}")
      builtin compadd -D shown "${args[@]}"
    fi
    entry="[${flags# }]"
    for i in {1..${#matched}}; do
      entry+=" ${matched[i]}"
      [[ -n ${shown[i]-} && ${shown[i]} != "${matched[i]}" ]] && entry+="{${shown[i]}}"
    done
    PROBE_LOG+=("$entry")
  fi
  builtin compadd "${args[@]}"
}

_probe() {
  PROBE_LOG=()
  _main_complete
  print -r -- "${(j: ; :)PROBE_LOG} ; nmatches=${compstate[nmatches]}" >>"$PROBE_OUT"
}
zle -C probe complete-word _probe
bindkey '^I' probe

_probe_buffer() { print -r -- "line=<$BUFFER>" >>"$PROBE_OUT"; print -r -- "@@END@@" >>"$PROBE_OUT"; }
zle -N _probe_buffer
bindkey '^Xb' _probe_buffer
