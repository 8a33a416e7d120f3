# TAB leaves an interactive bash as it found it: after TABs that meet every
# directive korro's answer can hold (a stand-in answers by the word after
# "korro"), a quoted word, a redirection and a variable name, bash's variables,
# options, traps, directories and $? are what they were before.
source "$TESTS_DIR/shells/lib.sh"
source "$TESTS_DIR/shells/state.sh"
require_program bash
require_program tmux
require_bash_completion

generate_scripts bash
mkdir -p "$WORK/one" "$WORK/two"

# Left out of the comparison, as they change without TAB: what bash updates on
# every command or read (_, LINENO, RANDOM, SRANDOM, SECONDS, EPOCH*, HISTCMD,
# BASH_COMMAND, PIPESTATUS), the snapshot's own call (BASH_ARGC, BASH_ARGV,
# BASH_LINENO), and COMP_WORDBREAKS, which bash itself gives its value on the
# first completion of the session, whatever completes.
SKIP='^declare -[-a-zA-Z]+ (_|LINENO|RANDOM|SRANDOM|SECONDS|EPOCHREALTIME|EPOCHSECONDS|HISTCMD|BASH_COMMAND|PIPESTATUS|BASH_ARGC|BASH_ARGV|BASH_LINENO|COMP_WORDBREAKS)(=|$)'
bash_rc_start "$(printf %q "$SCRIPT")" >"$WORK/bashrc"
cat >>"$WORK/bashrc" <<RC
# Variables (\$? as "status"), options, traps and the directory stack, into
# the file \$1.
snap() {
  local status=\$?
  {
    declare -p | grep -Ev $(printf %q "$SKIP")
    set -o
    shopt
    trap -p
    dirs -l -p
  } >"\$1"
  return "\$status"
}
RC
TMUX_SOCKET=korro-bash-state-$$
# shellcheck source=SCRIPTDIR/tmux.sh
source "$TESTS_DIR/e2e/tmux.sh"
trap 'T kill-server 2>/dev/null; rm -rf "$WORK"' EXIT
T new-session -d -s t -x 200 -y 50 -c "$FILES" env -i HOME="$HOME" TERM=xterm LC_ALL=C.UTF-8 \
  PATH="$BY_WORD_BIN:$ORIG_PATH" bash --noprofile --rcfile "$WORK/bashrc" -i

# A state worth keeping: an older directory, a stack, a match, REPLY, a trap, $? 7.
T send-keys -t t -l "cd $(printf %q "$WORK/one") && cd - && pushd -n $(printf %q "$WORK/two") && [[ abc =~ b(c) ]] && REPLY=mine && trap 'echo usr1' USR1; (exit 7)"
T send-keys -t t Enter
run_snapshot "$WORK/before"

# shellcheck disable=SC2016 # text as typed, for the shell under test
{
  tab_case "no space" 'korro nospace b' Tab '@' '^PROMPT> korro nospace build@'
  tab_case "no file names" 'korro nofile x' Tab Tab '@' '^PROMPT> korro nofile x@'
  tab_case "file extensions" 'korro ext a' Tab '@' '^PROMPT> korro ext a\.txt @'
  tab_case "file extensions, a quoted word" "korro ext 'a" Tab '@' "^PROMPT> korro ext 'a\\.txt' @"
  tab_case "directories" 'korro dirs s' Tab '@' '^PROMPT> korro dirs sub/@'
  tab_case "directories in a directory" 'korro dirin i' Tab '@' '^PROMPT> korro dirin inner @'
  tab_case "directories in a directory named +1" 'korro rotate d' Tab '@' '^PROMPT> korro rotate deep @'
  tab_case "the program's order" 'korro order ' Tab Tab '@' 'zeta +alpha'
  # No candidates; readline's own file names stay.
  tab_case "an error" 'korro error b' Tab '@' '^PROMPT> korro error b\.md @'
  tab_case "file names by default" 'korro default b' Tab '@' '^PROMPT> korro default b\.md @'
  tab_case "active help" 'korro help bu' Tab Tab '@' '^PROMPT> korro help buil@'
  tab_case "a value given twice" 'korro twice ' Tab '@' '^PROMPT> korro twice value @'
  tab_case "a quoted redirection" "korro nofile >'a" Tab '@' "^PROMPT> korro nofile >'a\\.txt' @"
  tab_case "a variable name" 'korro default $HOM' Tab '@' '^PROMPT> korro default \$HOME ?@'
  tab_case "a variable's directory" 'korro default $HOME/' Tab Tab '@' '^PROMPT> korro default \$HOME/@'
}

run_snapshot "$WORK/after"
compare_states bash "$WORK/before" "$WORK/after"
check "the snapshot holds \$?" yes "$(grep -qx 'declare -- status="7"' "$WORK/before" && echo yes)"
finish
