#!/usr/bin/env bash
# Hostile input: korro writes no file but the completion debug log.
# shellcheck source=SCRIPTDIR/hostile.sh
source "$(dirname "$0")/hostile.sh"

begin_case "korro writes no file but the completion debug log"
if ! command -v strace >/dev/null || ! strace -o /dev/null true 2>/dev/null; then
  skip_case "strace cannot trace here"
elif needs_real_git; then
  "$REAL_GIT" init -q "$RUN_DIR"
  "$REAL_GIT" -C "$RUN_DIR" remote add origin "git@$HOST:acme/web.git"
  TRACE=$CASE_DIR/trace
  LOG=$CASE_DIR/debug.log
  # korro's own system calls only: what git and ssh do is their business.
  cat >"$CASE_DIR/traced-korro" <<SCRIPT
#!/bin/sh
exec strace -qq -o '$TRACE' -e trace=%file,%desc '$KORRO' "\$@"
SCRIPT
  chmod 755 "$CASE_DIR/traced-korro"
  real_korro=$KORRO
  KORRO=$CASE_DIR/traced-korro
  for words in '--help' 'help build' 'shel' 'build' 'build -x' 'add-member a b' \
    'completion bash' '__complete b' '__complete deploy ""' '__complete build --x='; do
    eval "words=($words)"
    BASH_COMP_DEBUG_FILE=$LOG run "${words[@]}"
    # Opening for writing, creating, removing, renaming or linking a file. Only
    # an open can make a file writable: fcntl reports the log's flags too.
    writes=$(grep -E '^(open|openat|openat2|creat)\(.*(O_WRONLY|O_RDWR|O_CREAT|O_TRUNC)|^(creat|unlink|unlinkat|rename|renameat2?|link|linkat|symlink|symlinkat|mkdir|mkdirat|rmdir|truncate|ftruncate|chmod|fchmod|fchmodat|chown|fchown|fchownat)\(' "$TRACE" |
      grep -vF "\"$LOG\"")
    [[ -z $writes ]] || fail "korro ${words[*]} writes: $writes"
  done
  KORRO=$real_korro
  compare_file "debug log" "$LOG" "$(
    printf '[Debug] [Error] %s\n' 'unable to find a command for arguments: [deploy]' \
      "Subcommand 'build' does not support flag 'x'"
  )$NL"
fi

finish
