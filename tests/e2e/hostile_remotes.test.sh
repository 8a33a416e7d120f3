#!/usr/bin/env bash
# Hostile input: Detection against a 1 MiB remote URL and ten thousand remotes.
# seconds: 19
# shellcheck source=SCRIPTDIR/hostile.sh
source "$(dirname "$0")/hostile.sh"

# url_config NAME URL: a remote written straight into the configuration, since
# git's own command line cannot carry a value of this size.
url_config() {
  printf '[remote "%s"]\n\turl = %s\n' "$1" "$2" >>"$RUN_DIR/.git/config"
}

MIB=$(head -c 1048576 /dev/zero | tr '\0' a)
MIB_BLANKS=$(head -c 1048576 /dev/zero | tr '\0' ' ')

begin_case "a remote URL of 1 MiB"
if needs_real_git; then
  "$REAL_GIT" init -q "$RUN_DIR"
  # Elsewhere: refused; then one pointing at the service, padded with white space.
  url_config korro "https://example.com/$MIB"
  url_config origin "git@$HOST:acme/web.git$MIB_BLANKS"
  run build
  expect_silent_success
  expect_ssh_args "$DEST" build acme/web
  # A project of 1 MiB cannot go to ssh: the system refuses, korro says so.
  rm -rf "$RUN_DIR/.git"
  "$REAL_GIT" init -q "$RUN_DIR"
  url_config korro "git@$HOST:acme/$MIB"
  : >"$RECORD_PATH"
  run build
  expect_status 1
  expect_no_crash
  if ! grep -q "^Error: fork/exec $STUB_BIN/ssh: argument list too long$" "$ERR"; then
    fail "no error line for the refused start of ssh"
  fi
  expect_no_ssh
fi

# A stand-in git fast enough for ten thousand runs: it logs its arguments to
# $GIT_LOG (each followed by NUL, a line feed a run), lists remotes r00001 to
# r$REMOTES, and knows the URL of remote $FOUND only.
FAST_GIT_SOURCE='
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
int main(int argc, char** argv) {
  int log = open(getenv("GIT_LOG"), O_WRONLY | O_APPEND | O_CREAT, 0644);
  for (int i = 1; i < argc; i++) write(log, argv[i], strlen(argv[i]) + 1);
  write(log, "\n", 1);
  if (argc == 2) {
    for (int i = 1; i <= atoi(getenv("REMOTES")); i++) printf("r%05d\n", i);
    return 0;
  }
  if (argc == 4 && strcmp(argv[3], getenv("FOUND")) == 0) {
    printf("git@%s:acme/web.git\n", getenv("HOST"));
    return 0;
  }
  return 2;
}'

# detection_runs COUNT FOUND: korro build against COUNT remotes of which only
# FOUND points at the service; checks git's runs, 3 + the position of FOUND.
detection_runs() {
  local count=$1 found=$2 last
  begin_case "$count remotes, the service at $found: 3 + N git runs, in order"
  if ! command -v cc >/dev/null; then
    skip_case "no C compiler for the stand-in git"
    return
  fi
  cc -O2 -o "$STUB_BIN/git" -x c - <<<"$FAST_GIT_SOURCE" || fail "cannot build the stand-in git"
  last=$count
  [[ $found == none ]] || last=$((10#${found#r}))
  {
    printf 'remote\0get-url\0korro\0\n'
    printf 'remote\0get-url\0origin\0\n'
    printf 'remote\0\n'
    if ((last > 0)); then printf 'remote\0get-url\0r%05d\0\n' $(seq "$last"); fi
  } >"$CASE_DIR/expected-git"
  local started=$SECONDS
  GIT_LOG=$CASE_DIR/git.log REMOTES=$count FOUND=$found HOST=$HOST RUN_TIMEOUT=$(scaled 600) run build
  printf '  # %d git runs in %d s\n' "$(tr -cd '\n' <"$CASE_DIR/git.log" | wc -c)" $((SECONDS - started))
  if [[ $found == none ]]; then
    expect_failure_with_usage "$NO_REMOTE" "$BUILD_USAGE"
  else
    expect_silent_success
    expect_ssh_args "$DEST" build acme/web
  fi
  if ! cmp -s "$CASE_DIR/expected-git" "$CASE_DIR/git.log"; then
    fail "git runs differ: $(tr -cd '\n' <"$CASE_DIR/git.log" | wc -c) runs, expected $((3 + last))"
  fi
}

detection_runs 10000 none
detection_runs 1000 r00777

finish
