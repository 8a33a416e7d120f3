# shellcheck shell=bash
# A terminal for interactive shells: a private tmux server on the socket named by
# TMUX_SOCKET, one session "t". Sourced by the tests that type into real shells.

T() { tmux -L "$TMUX_SOCKET" -f /dev/null "$@"; }

# The visible screen, trailing blanks kept.
screen() { T capture-pane -N -p -t t; }

# wait_for REGEX [SECONDS]: the screen shows REGEX within SECONDS (default 5).
wait_for() {
  local _
  for _ in $(seq $((${2:-5} * 50))); do
    screen | grep -Eq -- "$1" && return 0
    sleep 0.02
  done
  return 1
}
