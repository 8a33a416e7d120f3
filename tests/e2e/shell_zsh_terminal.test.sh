# zsh completion through a real terminal: an interactive zsh with compinit and
# complete-word on TAB, in tmux. What a TAB inserts is what Enter passes on:
# file names under folders whose names hold quotes, backslashes, "$" and
# backquotes (the real korro, its ssh a stand-in that logs its arguments), and
# values that hold "=" and backslashes (a stand-in korro). Control characters
# in values, descriptions and active-help lines are shown, never sent to the
# terminal.
source "$TESTS_DIR/shells/lib.sh"
require_program zsh
require_program tmux

generate_scripts zsh

ANSWERS=$WORK/answers
# printf %b escapes: "\\\\" is one backslash in the answer.
answers_standin "$ANSWERS" \
  "--env=KEY=${TAB}KEY=v1\na=b c\n:4" \
  "--env=a=b${TAB}KEY=v1\na=b c\n:4" \
  "trailing${TAB}a\\\\\tIts description\n:4" \
  "alone${TAB}\\\\\tIts description\n:4" \
  "inner${TAB}a\\\\b\n:4" \
  "colon${TAB}a\\\\:b\n:4" \
  "files${TAB}:0" \
  "ext${TAB}txt\n:8" \
  "dirs${TAB}:16" \
  "value${TAB}one\033]0;TITLE-VALUE\007\tIts description\ntwo\033[31mRED\n:4" \
  "control${TAB}one\ttitle \033]0;TITLE-DESCRIPTION\007 here\ntwo\tred \033[31mRED\n:4" \
  "help${TAB}_activeHelp_ help \033]0;TITLE-HELP\007 and \033[31mRED\nbuild\nbuilt\n:4"
STANDIN=$ANSWERS/korro
export STANDIN_LOG=$WORK/requests.log

# ssh in the real korro's place logs its arguments, one run a line.
SSH_BIN=$WORK/ssh-bin
SSH_LOG=$WORK/ssh.log
mkdir -p "$SSH_BIN"
# shellcheck disable=SC2016 # the stand-in's own text
printf '#!/bin/sh\nfor arg in "$@"; do printf "<%%s>" "$arg"; done >>%q\necho >>%q\n' \
  "$SSH_LOG" "$SSH_LOG" >"$SSH_BIN/ssh"
chmod +x "$SSH_BIN/ssh"

# Folders whose names zsh's quoting has to carry, each with one file. A name
# that would run code creates the file "ran" here.
# shellcheck disable=SC2016 # names as they are
for folder in '$(touch ran)d' '`touch ran`e' "q'uote" 'back\slash' 'do$HOME' '~tilde'; do
  mkdir -p "$FILES/$folder"
  touch "$FILES/$folder/inside.txt"
done
mkdir -p "$FILES/two'levels/inner"
touch "$FILES/two'levels/a.txt" "$FILES/two'levels/b.md"

mkdir -p "$WORK/zdot"
cat >"$WORK/zdot/.zshrc" <<RC
PS1='PROMPT> '
autoload -Uz compinit && compinit -u -d $(printf %q "$WORK/zcompdump")
source $(printf %q "$SCRIPT")
bindkey '^I' complete-word
RC
# shellcheck disable=SC2034 # read by tmux.sh
TMUX_SOCKET=korro-zsh-terminal-$$
# shellcheck source=SCRIPTDIR/tmux.sh
source "$TESTS_DIR/e2e/tmux.sh"
trap 'T kill-server 2>/dev/null; [[ -n ${KEEP_WORK-} ]] || rm -rf "$WORK"' EXIT
T new-session -d -s t -x 200 -y 50 -c "$FILES" env -i HOME="$HOME" TERM=xterm LC_ALL=C.UTF-8 \
  PATH="$SSH_BIN:$REAL_BIN:$ORIG_PATH" STANDIN_LOG="$STANDIN_LOG" ZDOTDIR="$WORK/zdot" zsh -d -i

PROMPT='PROMPT> '
screen_is_bare_prompt() { [[ $(screen | sed 's/ *$//' | grep -v '^$') == 'PROMPT>' ]]; }
# Ctrl-C first: a line left with an open quote waits at a continuation prompt.
clean_prompt() {
  T send-keys -t t C-c C-u C-l
  within 20 screen_is_bare_prompt
}
wait_for '^PROMPT> *$' 60 || check "zsh starts" "a prompt" "$(screen)"

# --- file names under folders with hostile names, the real korro -------------------
# Typed (after "korro build "), inserted, and the word korro passes to ssh.
# shellcheck disable=SC2016 # text as typed, for the shell under test
FOLDER_WORDS=(
  '\$\(touch\ ran\)d/|\$\(touch\ ran\)d/inside.txt |$(touch ran)d/inside.txt'
  "'\$(touch ran)d'/|'\$(touch ran)d/inside.txt' |\$(touch ran)d/inside.txt"
  '"\$(touch ran)d/|"\$(touch ran)d/inside.txt" |$(touch ran)d/inside.txt'
  '\`touch\ ran\`e/|\`touch\ ran\`e/inside.txt |`touch ran`e/inside.txt'
  "q\\'uote/|q\\'uote/inside.txt |q'uote/inside.txt"
  "\"q'uote/|\"q'uote/inside.txt\" |q'uote/inside.txt"
  'back\\slash/|back\\slash/inside.txt |back\slash/inside.txt'
  "'back\\slash'/|'back\\slash/inside.txt' |back\\slash/inside.txt"
  '"back\\slash/|"back\\slash/inside.txt" |back\slash/inside.txt'
  "\$'back\\\\slash/|\$'back\\\\slash/inside.txt' |back\\slash/inside.txt"
  "'do\$HOME'/|'do\$HOME/inside.txt' |do\$HOME/inside.txt"
  '\~tilde/|\~tilde/inside.txt |~tilde/inside.txt'
  "'~tilde'/|'~tilde/inside.txt' |~tilde/inside.txt"
)
expected_ssh=""
for entry in "${FOLDER_WORDS[@]}"; do
  IFS='|' read -r typed inserted received <<<"$entry"
  insert "file names under $typed" "korro build $typed" "korro build $inserted"
  expected_ssh+="<git@${KORRO_SERVICE_HOST:-korro.dev}><build><$received>$NL"
done
# korro.exe under wine cannot start the shell-script ssh, so only the native
# build shows what Enter passed on.
if [[ ${KORRO_PLATFORM:-} != windows ]]; then
  check "Enter passed each inserted name to korro as one word" "${expected_ssh%"$NL"}" \
    "$(cat "$SSH_LOG" 2>/dev/null)"
fi
# A word that runs code when expanded gets no file names, and runs nothing;
# the line is cleared, not run.
# shellcheck disable=SC2016 # text as typed, for the shell under test
for typed in '$(touch ran)d/' '"$(touch ran)d"/' '`touch ran`e/'; do
  clean_prompt || check "no file names under $typed" "a clean prompt" "$(screen)"
  T send-keys -t t -l "korro build $typed"
  T send-keys -t t Tab
  T send-keys -t t -l @
  within 20 prompt_line_is "${PROMPT}korro build $typed@" || true
  check "no file names under $typed" "${PROMPT}korro build $typed@" "$(prompt_line)"
done

# --- values with "=" and backslashes, the stand-in ---------------------------------------
insert "a flag's value holding '='" "$STANDIN --env=KEY=" "$STANDIN --env=KEY=v1 "
insert "a flag's value with '=' and a blank" "$STANDIN --env=a=b" "$STANDIN --env=a=b\\ c "
insert "a value ending in a backslash, with a description" "$STANDIN trailing " "$STANDIN trailing a\\\\ "
insert "a backslash alone, with a description" "$STANDIN alone " "$STANDIN alone \\\\ "
insert "a backslash inside a value" "$STANDIN inner " "$STANDIN inner a\\\\b "
insert "a backslash before a ':'" "$STANDIN colon " "$STANDIN colon a\\\\:b "
# Extensions and directories under a folder whose name holds a quote.
insert "file extensions under a quoted folder" "$STANDIN ext two\\'levels/a" "$STANDIN ext two\\'levels/a.txt "
insert "directories under a quoted folder" "$STANDIN dirs two\\'levels/" "$STANDIN dirs two\\'levels/inner/"
# In a flag's value the flag part stays as typed.
insert "file names under a flag's value" "$STANDIN files --x=back\\\\slash/" "$STANDIN files --x=back\\\\slash/inside.txt "
check "Enter passed each inserted value to korro as it was sent" "\
request <--env=KEY=v1> active-help=unset
request <--env=a=b c> active-help=unset
request <trailing> <a\\> active-help=unset
request <alone> <\\> active-help=unset
request <inner> <a\\b> active-help=unset
request <colon> <a\\:b> active-help=unset
request <ext> <two'levels/a.txt> active-help=unset
request <dirs> <two'levels/inner/> active-help=unset
request <files> <--x=back\\slash/inside.txt> active-help=unset" "$(grep -v '<__complete>' "$STANDIN_LOG")"

# --- control characters are shown, not sent ----------------------------------------------
# The title each case would set, and the red it would show.
title() { T display-message -p -t t '#{pane_title}'; }
no_title_set() { check "$1: the terminal's title stays" "not $2" "$([[ $(title) == *"$2"* ]] || echo not) $2"; }
no_red() { check "$1: no red text" "none" "$([[ $(T capture-pane -e -p -t t) == *$'\e[31m'* ]] && echo red || echo none)"; }
typed "descriptions show their control characters" "$STANDIN control " Tab \
  'title \^\[\]0;TITLE-DESCRIPTION\^G here'
no_title_set descriptions TITLE-DESCRIPTION
no_red descriptions
typed "values with a description show their control characters" "$STANDIN value " Tab \
  'one\^\[\]0;TITLE-VALUE\^G +-- Its description'
no_title_set values TITLE-VALUE
no_red values
# The second TAB lists the candidates under the active-help line.
typed "an active-help line shows its control characters" "$STANDIN help b" Tab Tab \
  'help \^\[\]0;TITLE-HELP\^G and \^\[\[31mRED'
no_title_set "active help" TITLE-HELP
no_red "active help"

check "nothing in the names ran" "" "$(cd "$FILES" && ls ran 2>/dev/null)"
finish
