# Shared by the tests that compare a shell's state before and after a series of
# TABs (tests/e2e/shell_*_state.test.sh): a stand-in korro that answers by the
# first word after the request command, with an answer for every directive, and
# the comparison. Sourced after lib.sh.

# "korro KEY ..." is answered with ANSWERS/KEY (printf %b escapes).
BY_WORD_BIN=$WORK/by-word
ANSWERS=$WORK/answers
mkdir -p "$BY_WORD_BIN" "$ANSWERS"
cat >"$BY_WORD_BIN/korro" <<EOF
#!/bin/sh
STANDIN_ANSWER=\$(cat "$ANSWERS/\$2" 2>/dev/null) exec "$STANDIN_BIN/korro" "\$@"
EOF
chmod +x "$BY_WORD_BIN/korro"

answer_for() { printf '%s' "$2" >"$ANSWERS/$1"; }
answer_for nospace 'build\tBuild it\n:2'
answer_for nofile 'build\n:4'
answer_for ext 'txt\n:8'
answer_for dirs ':16'
answer_for dirin 'sub\n:16'
# As an argument of pushd, "+1" would turn the directory stack.
answer_for rotate '+1\n:16'
answer_for order 'zeta\nalpha\n:36'
answer_for error 'build\n:1'
answer_for default ':0'
answer_for help '_activeHelp_ Pick one\nbuild\nbuilt\n:4'
answer_for twice 'value\tOne\nvalue\tTwo\n:4'
mkdir -p "$FILES/+1/deep"

# compare_states SHELL BEFORE AFTER: the two snapshot files are the same.
compare_states() {
  local difference
  difference=$(diff "$2" "$3")
  check "$1: the state after the TABs is the state before" "" "$difference"
}

# The shells' prompt, as the tests set it.
PROMPT='PROMPT> '

# tab_case NAME KEYS... REGEX: typed (tmux.sh), its name marked as a TAB case.
tab_case() { typed "TAB: $1" "${@:2}"; }

# run_snapshot FILE: runs the shell's `snap FILE` and waits for the file.
run_snapshot() {
  T send-keys -t t C-u C-l
  wait_for "^$PROMPT\$" || check "snapshot $1" "a clean prompt" "$(screen)"
  enter_line "$PROMPT" "snap $1" || check "snapshot $1" "the prompt after it" "$(screen)"
  test -s "$1" || check "snapshot $1" "the file is written" "$(screen)"
}
