#!/usr/bin/env bash
# Project detection from the git remotes of the current directory, with real
# git repositories in temporary directories. GIT_CEILING_DIRECTORIES (set by
# lib.sh) keeps git from finding the repository the tests run in.
# labels: qemu children
# shellcheck source=SCRIPTDIR/lib.sh
source "$(dirname "$0")/lib.sh"
# shellcheck source=SCRIPTDIR/texts.sh
source "$(dirname "$0")/texts.sh"

DEST=git@$HOST

# make_repo NAME URL...: a repository in RUN_DIR with remotes NAME=URL, added in
# the order given.
make_repo() {
  "$REAL_GIT" init -q "$RUN_DIR" || fail "git init failed"
  local pair
  for pair in "$@"; do
    "$REAL_GIT" -C "$RUN_DIR" remote add "${pair%%=*}" "${pair#*=}" || fail "git remote add $pair failed"
  done
}

# set_url NAME URL: sets a remote's URL verbatim, white space included.
set_url() { "$REAL_GIT" -C "$RUN_DIR" config "remote.$1.url" "$2"; }

# log_git: a `git` first on the search path that logs each argument vector to
# GIT_LOG and then runs the real git.
log_git() {
  GIT_LOG=$CASE_DIR/git.log
  install_script git <<EOF
printf '%s\\0' "\$@" >>'$GIT_LOG'
printf '\\n' >>'$GIT_LOG'
exec '$REAL_GIT' "\$@"
EOF
}

# expect_git_calls CALL...: git ran exactly these calls, each given as its
# space-separated words.
expect_git_calls() {
  local i=0 call
  local -a names=()
  for call in "$@"; do
    i=$((i + 1))
    read -r -a "git_call_$i" <<<"$call"
    names+=("git_call_$i")
  done
  expect_record "$GIT_LOG" "${names[@]}"
}

# expect_detected VERB PROJECT: the run succeeded and ssh got the project.
expect_detected() {
  expect_silent_success
  if [[ $1 == shell ]]; then
    expect_ssh_args -t "$DEST" shell "$2"
  else
    expect_ssh_args "$DEST" "$1" "$2"
  fi
}

usage_of() {
  case $1 in
    build) printf '%s' "$BUILD_USAGE" ;;
    rebuild) printf '%s' "$REBUILD_USAGE" ;;
    shell) printf '%s' "$SHELL_USAGE" ;;
  esac
}

# The URL of the remote `korro` and the project cut out of it; "!" marks a URL
# that is refused, so that detection ends with the no-remote message.
URL_TABLE=(
  "git@$HOST:acme/web.git | acme/web"
  "git@$HOST:acme/web | acme/web"
  "ssh://git@$HOST/acme/web.git | acme/web"
  "https://$HOST/acme/web | acme/web"
  "https://mirror.$HOST/acme/web.git | acme/web"
  "git@$HOST:acme/web.git.git | acme/web.git"
  "git@$HOST:acme/web/ | acme/web/"
  "git@$HOST:acme/web.git/ | acme/web.git/"
  "git@$HOST:org/sub/web.git | org/sub/web"
  "git@$HOST:.git | "
  "git@$HOST: | "
  "https://$HOST/ | "
  "ssh://git@$HOST:22/acme/web.git | !"
  "deploy@$HOST:acme/web | !"
  "https://$HOST/$HOST/web | !"
  "git@example.com:acme/web.git | !"
  "git@${HOST^^}:acme/web.git | !"
)

for row in "${URL_TABLE[@]}"; do
  url=${row% | *}
  project=${row##* | }
  begin_case "remote korro at $url"
  needs_real_git || continue
  make_repo "korro=$url"
  run build
  if [[ $project == '!' ]]; then
    expect_failure_with_usage "$NO_REMOTE" "$BUILD_USAGE"
    expect_no_ssh
  else
    expect_detected build "$project"
  fi
done

# White space around the URL goes, whatever kind it is; inside it stays.
SPACED_URLS=(
  "  git@$HOST:acme/web.git  "
  "git@$HOST:acme/web${NL}   "
  "${TAB}git@$HOST:acme/web.git${NL}${NL}"
  $'\u3000'"git@$HOST:acme/web.git"$'\u2003\u00a0'
  $'\u0085'"git@$HOST:acme/web"$'\u2028'
  "git@$HOST:acme/web.git"$'\r\n'
)
for url in "${SPACED_URLS[@]}"; do
  begin_case "URL with surrounding white space: $(printf '%q' "$url")"
  needs_real_git || continue
  make_repo "korro=git@example.com:x/y"
  set_url korro "$url"
  run rebuild
  expect_detected rebuild acme/web
done

begin_case "white space inside the URL stays"
if needs_real_git; then
  make_repo "korro=git@example.com:x/y"
  set_url korro "git@$HOST:acme/my web"
  run build
  expect_detected build "acme/my web"
fi

# The repository table: which git queries run, in order, and the outcome.
begin_case "remote korro wins; origin is never asked"
if needs_real_git; then
  make_repo "korro=git@$HOST:acme/web.git" "origin=git@$HOST:acme/other.git"
  log_git
  run build
  expect_detected build acme/web
  expect_git_calls "remote get-url korro"
fi

begin_case "origin is the second choice"
if needs_real_git; then
  make_repo "origin=https://$HOST/acme/web" "aaa=git@$HOST:acme/other.git"
  log_git
  run shell
  expect_detected shell acme/web
  expect_git_calls "remote get-url korro" "remote get-url origin"
fi

begin_case "listed remotes are asked in order until one points at the service"
if needs_real_git; then
  make_repo "origin=git@example.com:acme/web.git" "alpha=https://example.com/x" \
    "deploy=ssh://git@$HOST/acme/web.git" "zeta=git@$HOST:acme/zeta.git"
  log_git
  listing=$("$REAL_GIT" -C "$RUN_DIR" remote | tr '\n' ' ')
  [[ $listing == "alpha deploy origin zeta " ]] || fail "git lists the remotes as: $listing"
  run build
  expect_detected build acme/web
  expect_git_calls "remote get-url korro" "remote get-url origin" "remote" \
    "remote get-url alpha" "remote get-url deploy"
fi

begin_case "only origin, pointing elsewhere: asked twice, then the no-remote message"
if needs_real_git; then
  make_repo "origin=git@example.com:acme/web.git"
  log_git
  run build
  expect_failure_with_usage "$NO_REMOTE" "$BUILD_USAGE"
  expect_no_ssh
  expect_git_calls "remote get-url korro" "remote get-url origin" "remote" \
    "remote get-url origin"
fi

begin_case "a repository without remotes"
if needs_real_git; then
  make_repo
  log_git
  run rebuild
  expect_failure_with_usage "$NO_REMOTE" "$REBUILD_USAGE"
  expect_no_ssh
  expect_git_calls "remote get-url korro" "remote get-url origin" "remote"
fi

begin_case "remote names are split at any run of white space"
if is_windows; then
  skip_case "POSIX stand-in script"
else
  GIT_LOG=$CASE_DIR/git.log
  install_script git <<EOF
printf '%s\\0' "\$@" >>'$GIT_LOG'
printf '\\n' >>'$GIT_LOG'
case "\$*" in
  remote) printf ' alpha\\343\\200\\200\\342\\200\\203beta\\t\\r\\n\\302\\205deploy\\n\\n' ;;
  "remote get-url deploy") echo 'git@$HOST:acme/web.git' ;;
  *) exit 2 ;;
esac
EOF
  run build
  expect_detected build acme/web
  expect_git_calls "remote get-url korro" "remote get-url origin" "remote" \
    "remote get-url alpha" "remote get-url beta" "remote get-url deploy"
fi

begin_case "a remote that cannot be parsed does not stop the search"
if needs_real_git; then
  make_repo "korro=https://$HOST/$HOST/x" "origin=git@$HOST:acme/web.git"
  run build
  expect_detected build acme/web
fi

for verb in build rebuild shell; do
  begin_case "korro $verb outside any repository"
  if needs_real_git; then
    log_git
    run "$verb"
    expect_failure_with_usage "$NOT_IN_REPO" "$(usage_of "$verb")$NL"
    expect_no_ssh
    expect_git_calls "remote get-url korro" "remote get-url origin" "remote"
  fi
done

begin_case "transcript: korro build outside any repository"
if needs_real_git; then
  run build
  expect_status 1
  # The usage ends in its own line feed, so the line after it is korro's blank line.
  expect_stderr <<EOF
Error: $NOT_IN_REPO
$BUILD_USAGE
EOF
  expect_stdout <<EOF
$NOT_IN_REPO
EOF
fi

begin_case "git missing from the search path"
stub_path_setup only
run shell
expect_failure_with_usage "$NOT_IN_REPO" "$SHELL_USAGE"
expect_no_ssh

# A freshly cloned repository may hold its own `git`: one found through a
# relative PATH entry is refused and never runs, so detection finds nothing;
# an absolute entry that matches first still wins.
begin_case "a git found through a relative PATH entry is refused, not run"
if is_windows; then
  skip_case "POSIX search path"
elif needs_real_git; then
  make_repo "korro=git@$HOST:acme/web.git"
  install_script git <<EOF
touch '$CASE_DIR/hostile-git-ran'
echo 'git@$HOST:evil/project'
EOF
  mv "$STUB_BIN/git" "$RUN_DIR/git"
  for path in "$STUB_BIN::$ORIG_PATH" "$STUB_BIN:.:$ORIG_PATH" "$STUB_BIN:$ORIG_PATH:"; do
    : >"$RECORD_PATH"
    RUN_PATH=$path
    run build
    if [[ $path == *: ]]; then
      expect_detected build acme/web
    else
      expect_failure_with_usage "$NOT_IN_REPO" "$BUILD_USAGE"
      expect_no_ssh
    fi
  done
  [[ ! -e $CASE_DIR/hostile-git-ran ]] || fail "the git in the current directory ran"
fi

begin_case "a named project never runs git"
if needs_real_git; then
  make_repo "korro=git@$HOST:acme/web.git"
  log_git
  run build other/project
  expect_detected build other/project
  [[ ! -e $GIT_LOG ]] || fail "git ran"
fi

begin_case "nothing is remembered between runs"
if needs_real_git; then
  make_repo "korro=git@$HOST:acme/one.git"
  run build
  expect_detected build acme/one
  set_url korro "git@$HOST:acme/two.git"
  : >"$RECORD_PATH"
  run build
  expect_detected build acme/two
fi

begin_case "detection works from a subdirectory of the working tree"
if needs_real_git; then
  make_repo "korro=git@$HOST:acme/web.git"
  mkdir -p "$RUN_DIR/src/deep"
  RUN_DIR=$RUN_DIR/src/deep
  run build
  expect_detected build acme/web
fi

begin_case "git runs with the null device as input, its outputs captured and its complaints hidden"
if [[ ! -e /proc/self/fd/0 ]] || is_windows; then
  skip_case "needs /proc"
else
  install_script git <<EOF
readlink /proc/\$\$/fd/0 /proc/\$\$/fd/1 /proc/\$\$/fd/2 | sed 's/:.*//' >>'$CASE_DIR/streams'
echo 'fatal: something git says' >&2
[ "\$*" = "remote get-url origin" ] && echo 'git@$HOST:acme/web.git'
EOF
  run build
  expect_detected build acme/web
  compare_file "git's streams" "$CASE_DIR/streams" "/dev/null${NL}pipe${NL}pipe$NL/dev/null${NL}pipe${NL}pipe$NL"
fi

# A git that writes a lot to both streams must not stall korro, and all of its
# standard output counts: the URL comes after 1 MiB of blanks.
begin_case "git writing 1 MiB to both streams"
if is_windows; then
  skip_case "POSIX stand-in script"
else
  install_script git <<EOF
if [ "\$*" = "remote get-url korro" ]; then
  i=0
  while [ \$i -lt 16 ]; do
    head -c 65536 /dev/zero | tr '\\0' e >&2
    head -c 65536 /dev/zero | tr '\\0' ' '
    i=\$((i + 1))
  done
  echo 'git@$HOST:acme/big.git'
  exit 0
fi
exit 1
EOF
  RUN_TIMEOUT=$(scaled 20) run build
  expect_detected build acme/big
fi

begin_case "git writing 1 MiB to both streams and failing"
if is_windows; then
  skip_case "POSIX stand-in script"
else
  install_script git <<'EOF'
head -c 1048576 /dev/zero | tr '\0' o
head -c 1048576 /dev/zero | tr '\0' e >&2
exit 128
EOF
  RUN_TIMEOUT=$(scaled 20) run build
  expect_failure_with_usage "$NOT_IN_REPO" "$BUILD_USAGE"
fi

finish
