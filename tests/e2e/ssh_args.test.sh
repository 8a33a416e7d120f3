#!/usr/bin/env bash
# The service commands run ssh once, with exactly the argument vector below, and
# report ssh's outcome. A recording stand-in takes the place of ssh.
# labels: qemu children
# shellcheck disable=SC2016 # literal texts
# shellcheck source=SCRIPTDIR/lib.sh
source "$(dirname "$0")/lib.sh"
# shellcheck source=SCRIPTDIR/texts.sh
source "$(dirname "$0")/texts.sh"

DEST=git@$HOST

# ssh_case WORD... :: ARG...: korro WORD... runs ssh with exactly ARG... and
# succeeds without output of its own.
ssh_case() {
  local -a words=() expected=()
  while [[ $1 != "::" ]]; do
    words+=("$1")
    shift
  done
  shift
  expected=("$@")
  begin_case "ssh vector: korro $(printf '%q ' "${words[@]}")"
  run "${words[@]}"
  expect_silent_success
  expect_ssh_args "${expected[@]}"
}

KEY='ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIHk me@host'

# Command line after the program name  ->  ssh's arguments.
ssh_case build acme/web :: "$DEST" build acme/web
ssh_case rebuild acme/web feature-x :: "$DEST" rebuild acme/web feature-x
ssh_case shell acme/web :: -t "$DEST" shell acme/web
ssh_case shell acme/web main :: -t "$DEST" shell acme/web main
ssh_case add-member acme "$KEY" :: "$DEST" add-member acme "$KEY"
# An empty project is still a project: no detection, an empty argument for ssh.
ssh_case build '' :: "$DEST" build ''
ssh_case '' build :: "$DEST" build ''
ssh_case rebuild '' '' :: "$DEST" rebuild ''
# An empty branch is no branch; words after the branch are dropped.
ssh_case build acme/web '' :: "$DEST" build acme/web
ssh_case build a b c d :: "$DEST" build a b
ssh_case shell a b c :: -t "$DEST" shell a b
# Flags may stand anywhere; after "--" nothing is a flag.
ssh_case build --help=false myproject :: "$DEST" build myproject
# The search runs before the help flag exists, so "-h build" is a flag and its
# value; the later "build" is the command word, and only it is removed.
ssh_case -h build -h z --help=false build :: "$DEST" build build z
ssh_case -h=0 rebuild acme/web :: "$DEST" rebuild acme/web
ssh_case shell acme/web -h=F main :: -t "$DEST" shell acme/web main
ssh_case add-member -- -x key :: "$DEST" add-member -x key
ssh_case build -- --help -h :: "$DEST" build --help -h
ssh_case build -- -- x :: "$DEST" build -- x
ssh_case build - x :: "$DEST" build - x
ssh_case add-member '' '' :: "$DEST" add-member '' ''
# Words reach ssh unchanged, whatever they hold.
ssh_case build 'with space' 'quote"s' :: "$DEST" build 'with space' 'quote"s'
ssh_case build "line${NL}break" "tab${TAB}" :: "$DEST" build "line${NL}break" "tab${TAB}"
ssh_case shell -- -oProxyCommand=x '$HOME' :: -t "$DEST" shell -oProxyCommand=x '$HOME'
ssh_case rebuild 'ünïcødé/日本' '😀' :: "$DEST" rebuild 'ünïcødé/日本' '😀'
ssh_case add-member "o'rg" 'a\b\\ "c" `d` ;e' :: "$DEST" add-member "o'rg" 'a\b\\ "c" `d` ;e'
ssh_case build ' lead' 'trail ' :: "$DEST" build ' lead' 'trail '

begin_case "ssh exiting 0 ends the command without output of korro's own"
STUB_STDOUT=$'remote output\n' run build acme/web
expect_status 0
expect_stdout $'remote output\n'
expect_stderr ''
expect_ssh_args "$DEST" build acme/web

# exit_case CODE USAGE WORD...: ssh exits with CODE; the command fails with it.
exit_case() {
  local code=$1 usage=$2
  shift 2
  begin_case "ssh exit status $code: korro $*"
  STUB_EXIT=$code run "$@"
  expect_failure_with_usage "exit status $code" "$usage"
}

exit_case 1 "$BUILD_USAGE" build myproject
exit_case 255 "$BUILD_USAGE" build myproject
exit_case 2 "$REBUILD_USAGE" rebuild acme/web
exit_case 130 "$SHELL_USAGE" shell acme/web
exit_case 1 "$ADD_MEMBER_USAGE" add-member acme "$KEY"

begin_case "transcript: korro build myproject with ssh exiting 255"
STUB_EXIT=255 STUB_STDOUT=$'ssh: connect to host: refused\n' run build myproject
expect_status 1
# The usage ends in its own line feed, so the line after it is korro's blank line.
expect_stderr <<EOF
Error: exit status 255
$BUILD_USAGE
EOF
expect_stdout <<'EOF'
ssh: connect to host: refused
exit status 255
EOF
expect_ssh_args "$DEST" build myproject

begin_case "ssh runs on korro's own standard streams, not on pipes"
if [[ ! -e /proc/self/fd/0 ]] || is_windows; then
  skip_case "needs /proc"
else
  install_script ssh <<EOF
streams=\$(readlink /proc/\$\$/fd/0 /proc/\$\$/fd/1 /proc/\$\$/fd/2)
printf '%s\\n' "\$streams" >'$CASE_DIR/streams'
EOF
  run shell acme/web
  expect_silent_success
  compare_file "ssh's streams" "$CASE_DIR/streams" "/dev/null$NL$OUT$NL$ERR$NL"
fi

begin_case "ssh missing from the search path"
remove_stub ssh
stub_path_setup only
run build acme/web
expect_failure_with_usage "exec: \"ssh\": executable file not found in $PATH_VAR_TEXT" "$BUILD_USAGE"

# An ssh in the current directory, reached through the empty entry that ends
# PATH, is refused and never runs.
begin_case "ssh found through a trailing empty PATH entry is refused"
if is_windows; then
  skip_case "POSIX search path"
else
  mv "$STUB_BIN/ssh" "$RUN_DIR/ssh"
  RUN_PATH=$STUB_BIN:
  run build acme/web
  expect_failure_with_usage \
    'exec: "ssh": cannot run executable found relative to current directory' "$BUILD_USAGE"
  expect_no_ssh
fi

# A signal outside korro's own names reads as the system describes it, in
# lower case like the others.
for row in "KILL killed" "XCPU cpu time limit exceeded"; do
  read -r sig name <<<"$row"
  begin_case "ssh killed by SIG$sig is a failure: signal: $name"
  if is_windows; then
    skip_case "POSIX signals"
    continue
  fi
  install_script ssh <<EOF
ulimit -c 0
kill -$sig \$\$
EOF
  run shell acme/web
  expect_failure_with_usage "signal: $name" "$SHELL_USAGE"
done

begin_case "ssh that cannot be started reports fork/exec with its path"
if is_windows; then
  skip_case "POSIX executable format"
else
  printf 'not a program\n' >"$STUB_BIN/ssh"
  chmod 755 "$STUB_BIN/ssh"
  run build acme/web
  expect_status 1
  if ! grep -q "^Error: fork/exec $STUB_BIN/ssh: ." "$ERR"; then
    fail "no fork/exec error line"
    cat "$ERR" >&2
  fi
  expect_stdout "$(head -n 1 "$ERR" | sed 's/^Error: //')$NL"
fi

finish
