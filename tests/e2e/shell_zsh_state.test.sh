# TAB leaves an interactive zsh as it found it: after TABs (complete-word, as
# the README advises) that meet every directive korro's answer can hold (a
# stand-in answers by the word after "korro"), zsh's parameters, options, traps,
# directories and $? are what they were before.
source "$TESTS_DIR/shells/lib.sh"
source "$TESTS_DIR/shells/state.sh"
require_program zsh
require_program tmux

generate_scripts zsh
mkdir -p "$WORK/one" "$WORK/two" "$WORK/zdot"

# Left out of the comparison, as they change without TAB: what zsh updates on
# every command, read or call (_, LINENO, RANDOM, SECONDS, EPOCH*, HISTCMD,
# TTYIDLE, history, historywords, status, pipestatus, argv, the func* call
# stacks, zsh_eval_context), and the tables of zsh/parameter, which appear when
# first used (functions, options: the options are compared with setopt) or
# mirror others (parameters).
SKIP='(_|LINENO|RANDOM|SECONDS|EPOCHREALTIME|EPOCHSECONDS|HISTCMD|TTYIDLE|history|historywords|status|pipestatus|\?|argv|\*|@|#|funcstack|funcfiletrace|funcsourcetrace|functrace|zsh_eval_context|parameters|functions|options)'
cat >"$WORK/zdot/.zshrc" <<RC
PS1='PROMPT> '
autoload -Uz compinit && compinit -u -d $(printf %q "$WORK/zcompdump")
source $(printf %q "$SCRIPT")
bindkey '^I' complete-word
LISTMAX=10000
# Parameters (\$? as "st"), options, traps and the directory stack, into the
# file \$1.
snap() {
  local st=\$? name
  {
    for name in \${(ko)parameters}; do
      [[ \$name == $SKIP ]] || typeset -p -- \$name
    done
    setopt
    trap
    dirs -lp
  } >\$1 2>&1
  return st
}
RC
TMUX_SOCKET=korro-zsh-state-$$
# shellcheck source=SCRIPTDIR/tmux.sh
source "$TESTS_DIR/e2e/tmux.sh"
trap 'T kill-server 2>/dev/null; rm -rf "$WORK"' EXIT
T new-session -d -s t -x 200 -y 50 -c "$FILES" env -i HOME="$HOME" TERM=xterm LC_ALL=C.UTF-8 \
  PATH="$BY_WORD_BIN:$ORIG_PATH" ZDOTDIR="$WORK/zdot" zsh -d -i

# A state worth keeping: an older directory, a stack, a match, REPLY, a trap, $? 7.
T send-keys -t t -l "cd $(printf %q "$WORK/one") && cd - >/dev/null && pushd -q $(printf %q "$WORK/two") && pushd -q $(printf %q "$FILES") && [[ abc =~ b(c) ]] && REPLY=mine && trap 'echo usr1' USR1; (exit 7)"
T send-keys -t t Enter
run_snapshot "$WORK/before"

# shellcheck disable=SC2016 # text as typed, for the shell under test
{
  tab_case "no space" 'korro nospace b' Tab '@' '^PROMPT> korro nospace build@'
  tab_case "no file names" 'korro nofile x' Tab '@' '^PROMPT> korro nofile x@'
  tab_case "file extensions" 'korro ext a' Tab '@' '^PROMPT> korro ext a\.txt @'
  tab_case "directories" 'korro dirs s' Tab '@' '^PROMPT> korro dirs sub/@'
  tab_case "directories in a directory" 'korro dirin i' Tab '@' '^PROMPT> korro dirin inner/@'
  tab_case "directories in a directory named +1" 'korro rotate d' Tab '@' '^PROMPT> korro rotate deep/@'
  tab_case "the program's order" 'korro order ' Tab 'zeta +alpha'
  tab_case "an error" 'korro error b' Tab '@' '^PROMPT> korro error b@'
  tab_case "file names by default" 'korro default b' Tab '@' '^PROMPT> korro default b\.md @'
  tab_case "active help" 'korro help bu' Tab Tab 'Pick one'
  tab_case "a value given twice" 'korro twice ' Tab '@' '^PROMPT> korro twice value @'
  tab_case "a quoted word" "korro ext 'a" Tab '@' "^PROMPT> korro ext 'a\\.txt' @"
  tab_case "a variable's directory" 'korro default $HOME/' Tab '@' '^PROMPT> korro default \$HOME/@'
}

run_snapshot "$WORK/after"
compare_states zsh "$WORK/before" "$WORK/after"
check "the snapshot holds \$?" yes "$(grep -qx 'typeset -g st=7\|typeset st=7\|typeset -i st=7' "$WORK/before" && echo yes)"
finish
