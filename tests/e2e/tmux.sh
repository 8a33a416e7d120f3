# shellcheck shell=bash
# A terminal for interactive shells: a private tmux server on the socket named by
# TMUX_SOCKET, one session "t". Sourced by the tests that type into real shells.

T() { tmux -L "$TMUX_SOCKET" -f /dev/null "$@"; }

# reap_servers_after PID: once process PID is gone, ends the servers on
# TMUX_SOCKET and on the sockets fresh_server makes from it. CTest ends a test
# that runs out of time by killing its process tree, and a tmux server is a
# daemon outside that tree: without this it would live on, with whatever hung
# inside it, and slow every test after it. The watcher leaves the tree too.
reap_servers_after() {
  local sockets
  sockets=${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/${TMUX_SOCKET%-server*}
  # shellcheck disable=SC2016 # the watcher's own bash expands its arguments
  (setsid bash -c 'while kill -0 "$1" 2>/dev/null; do sleep 1; done
    for socket in "$2" "$2"-server*; do
      [[ -S $socket ]] && tmux -S "$socket" kill-server
    done' reaper "$1" "$sockets" </dev/null >/dev/null 2>&1 &)
}
reap_servers_after $$

# The visible screen, trailing blanks kept.
screen() { T capture-pane -N -p -t t; }

# shellcheck source=SCRIPTDIR/../../scripts/lib/limits.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/limits.sh"

# fresh_server: ends the test's tmux server, if any, and points T at a socket
# of its own for the next. A server told to exit can still accept a new client
# on its old socket and then drop it.
TMUX_SERVERS=0
fresh_server() {
  T kill-server 2>/dev/null
  TMUX_SERVERS=$((TMUX_SERVERS + 1))
  TMUX_SOCKET=${TMUX_SOCKET%-server*}-server$TMUX_SERVERS
}

screen_matches() { screen | grep -Eq -- "$1"; }

# wait_for REGEX [SECONDS]: the screen shows REGEX within SECONDS (default 20,
# scaled). A test waits for the answer to what it typed before it types more.
wait_for() { within "${2:-20}" screen_matches "$1"; }

# enter_line PROMPT LINE [SECONDS]: at a clean prompt (PROMPT, a fixed text
# without regex characters), types LINE and Enter, then waits for the bare
# prompt after it (SECONDS, default 60, scaled). The typed line is waited for
# before Enter: until the shell shows it, the bare prompt it was typed at
# passes for the one after the line ran.
enter_line() {
  T send-keys -t t -l "$2"
  within 20 screen_has_line_starting "$1$2" || return 1
  T send-keys -t t Enter
  wait_for "^$1 *\$" "${3:-60}"
}
screen_has_line_starting() {
  local line
  while IFS= read -r line; do
    [[ $line == "$1"* ]] && return 0
  done < <(screen)
  return 1
}

# typed NAME KEYS... REGEX: from an empty line at the prompt ("PROMPT> "),
# types KEYS and checks that the screen comes to match REGEX.
typed() {
  local name=$1 pattern=${*: -1}
  T send-keys -t t C-u C-l
  wait_for '^PROMPT> $' || { check "$name" "a clean prompt" "$(screen)"; return; }
  T send-keys -t t "${@:2:$#-2}"
  if wait_for "$pattern"; then
    check "$name" ok ok
  else
    check "$name" "a screen matching $pattern" "$(screen)"
  fi
}

# type_and_expect KEYS... -- REGEX: clears the line, types, waits for REGEX;
# fails the case (lib.sh's fail) with the screen when it does not come.
type_and_expect() {
  local keys=()
  while [[ $1 != -- ]]; do
    keys+=("$1")
    shift
  done
  T send-keys -t t C-u
  T send-keys -t t "${keys[@]}"
  if ! wait_for "$2"; then
    fail "after typing ${keys[*]} the screen does not show /$2/"
    screen | sed 's/^/    | /' >&2
  fi
}
