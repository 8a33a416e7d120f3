#!/bin/sh
# Stands in for the platform behind the account git: sshd runs it as the forced
# command of every session. It records what arrived and answers with the exit
# status the request asks for:
#   project fail/N        -> exit N (for example `build fail/255`)
#   project interactive/N -> prints "remote ready", answers each line it reads
#                            with "remote got: LINE" until the line "quit",
#                            then exits N: a session a test can type into
#   anything else         -> exit 0
# One record per request is appended to the log beside this script:
#   tty=yes|no<TAB>$SSH_ORIGINAL_COMMAND
# The reply goes to stderr so that a client's stdout holds only its own output.
# The request is only ever read as text: never evaluated, never globbed.
set -f

log="$(dirname "$0")/requests.log"
request="${SSH_ORIGINAL_COMMAND-}"

if [ -t 0 ] && [ -n "${SSH_TTY-}" ]; then
  tty=yes
else
  tty=no
fi
printf 'tty=%s\t%s\n' "$tty" "$request" >>"$log"

# The project is the second word; ssh has already joined the words with blanks.
# shellcheck disable=SC2086 # splitting the joined request is the point
set -- $request
project="${2-}"

status=0
case "$project" in
fail/* | interactive/*)
  status="${project#*/}"
  case "$status" in
  '' | *[!0-9]*) status=0 ;;
  esac
  ;;
esac

case "$project" in
interactive/*)
  echo "remote ready"
  while IFS= read -r line && [ "$line" != quit ]; do
    printf 'remote got: %s\n' "$line"
  done
  ;;
esac

printf 'korro local service: received "%s" (terminal: %s), answering %s\n' \
  "$request" "$tty" "$status" >&2
exit "$status"
