# bash completion in bash itself: the generated script is loaded into a
# non-interactive bash with bash-completion and its function is called as bash
# calls it on TAB; a session in tmux proves the registration and the file-name
# fallback that only readline performs.
# seconds: 20
source "$TESTS_DIR/shells/lib.sh"
require_program bash
require_program tmux
require_bash_completion

generate_scripts bash

PROGRAM=
# Adds a statement to the bash program that runs the cases.
emit() { PROGRAM+="$*$NL"; }

# tab NAME ANSWER COMP_TYPE LINE EXPECTED [CURSOR]
tab() {
  emit "$(printf '%q ' complete_case "$1" "$2" "$3" "$4" "${@:6}")"
  expect "$1" "$5"
}

# Runs the collected cases in one bash with PATH_DIR first on its search path.
run_bash() {
  local path_dir=$1
  (cd "$FILES" && COLUMNS=80 PATH=$path_dir:$ORIG_PATH WORK=$WORK \
    timeout -k 10 "$(scaled 60)" bash --norc --noprofile -c "source $(printf %q "$TESTS_DIR/shells/bash_driver.bash")$NL$PROGRAM") \
    > "$WORK/results"
  compare_results <"$WORK/results"
  PROGRAM=
}

# The root commands as the script lists them: names padded past the longest.
COMMANDS=
for row in "${ROOT_DESC[@]}"; do
  COMMANDS+=$(printf '<%-*s(%s)>' $((ROOT_WIDTH + 2)) "${row%%"$TAB"*}" "${row#*"$TAB"}")
done
SHELLS=
for row in "${SHELL_DESC[@]}"; do
  SHELLS+=$(printf '<%-*s(%s)>' $((SHELL_WIDTH + 2)) "${row%%"$TAB"*}" "${row#*"$TAB"}")
done

# --- the real korro -------------------------------------------------------------
emit "load_script $(printf %q "$SCRIPT")"
tab "real: top-level commands with descriptions" '' 9 'korro ' "$COMMANDS compopt=[+o default]"
tab "real: 're' gives rebuild alone" '' 9 'korro re' "<rebuild> compopt=[+o default]"
tab "real: the word under the cursor counts, not the words after it" '' 9 'korro re build' \
  "<rebuild> compopt=[+o default]" 8
tab "real: completion offers the four shells" '' 9 'korro completion ' "$SHELLS compopt=[+o default]"
tab "real: flags after -" '' 9 'korro build -' \
  "<--help  (help for build)><-h      (help for build)> compopt=[+o default]"
tab "real: a service command's positional word falls back to files (directive 0)" '' 9 \
  'korro build ' " compopt=[]"
tab "real: completion bash offers nothing, not even files (directive 4)" '' 9 \
  'korro completion bash ' " compopt=[+o default]"
tab "real: menu completion inserts bare values" '' 37 'korro completion ' \
  "$(printf '<%s>' "${SHELL_NAMES[@]}") compopt=[+o default]"
emit "export BASH_COMP_DEBUG_FILE=$(printf %q "$DEBUG_LOG")"
tab "real: an unknown command falls back to files" '' 9 'korro deploy ' " compopt=[]"
emit "unset BASH_COMP_DEBUG_FILE"
emit "load_script $(printf %q "$SCRIPT_NODESC")"
tab "real, --no-descriptions: values alone" '' 9 'korro ' \
  "$(printf '<%s>' "${ROOT_NAMES[@]}") compopt=[+o default]"
# The place the help text of `completion bash` names for every new session.
emit "mkdir -p $(printf %q "$WORK/user/completions") && cp $(printf %q "$SCRIPT") $(printf %q "$WORK/user/completions/korro")"
emit "complete -r korro; BASH_COMPLETION_USER_DIR=$(printf %q "$WORK/user") __load_completion korro && load_script /dev/null"
tab "real: loaded on demand from the user's completion directory" '' 9 'korro sh' "<shell> compopt=[+o default]"
run_bash "$REAL_BIN"

check_debug_log "request: korro __complete deploy *''"

# --- every directive bit, through the stand-in -----------------------------------
export STANDIN_LOG=$REQUESTS
emit "load_script $(printf %q "$SCRIPT")"
tab "no-space bit" 'build\tBuild it\n:2' 9 'korro b' "<build> compopt=[-o nospace]"
tab "keep-order bit keeps the program's order" 'zeta\nalpha\nmid\n:36' 9 'korro ' \
  "<zeta><alpha><mid> compopt=[-o nosort,+o default]"
tab "error bit: no candidates, files stay on" 'build\n:1' 9 'korro b' " compopt=[]"
tab "file-extension bit completes matching files and directories" 'txt\nmd\n:8' 9 'korro ' \
  "<a.txt><b.md><docs><sub> compopt=[-o filenames]"
tab "directory bit completes directories" ':16' 9 'korro ' "<docs><sub> compopt=[-o filenames]"
tab "directory bit with a directory to look in" 'sub\n:16' 9 'korro ' "<inner> compopt=[-o filenames]"
tab "no directive line counts as directive 0" 'alpha\nbeta' 9 'korro ' "<alpha><beta> compopt=[]"
tab "a program that writes nothing gives directive 0" '' 9 'korro ' " compopt=[]"
tab "a value with ':' is cut after the word break" 'host:port\tDesc\nhost:path\n:4' 9 'korro host:p' \
  "<port  (Desc)><path> compopt=[+o default]"
tab "flag value after '=': no empty word is added" 'one\ntwo\n:4' 9 'korro --level=' \
  "<one><two> compopt=[+o default]"
tab "flag value after '=': matched on the value" 'one\ntwo\n:4' 9 'korro --level=t' "<two> compopt=[+o default]"
tab "a value with a blank is quoted" 'with space\twords\nwithout\n:4' 9 'korro with\ s' \
  "<with\\ space> compopt=[+o default]"
emit "COLUMNS=50"
tab "long descriptions are cut to the terminal" \
  'one\tA description far too long for the narrow terminal of this case\ntwo\tShort\n:4' 9 'korro ' \
  "<one  (A description far too long for the narrow …)><two  (Short)> compopt=[+o default]"
emit "COLUMNS=80"
tab "active help stays hidden on the first TAB" '_activeHelp_ Pick a target\nbuild\n:4' 9 'korro ' \
  "<build> compopt=[+o default]"
emit "PS1='PROMPT> '"
tab "active help on the second TAB, then the prompt again" \
  '_activeHelp_ Pick a target\n_activeHelp_ \nbuild\n:4' 63 'korro ' \
  "<build> compopt=[+o default] printed=\$'\\nPick a target\\nPROMPT> korro '"
tab "active help above a list ends with --" '_activeHelp_ Pick one\nbuild\nbuilt\n:4' 63 'korro bu' \
  "<build><built> compopt=[+o default] printed=\$'\\nPick one\\n--'"
emit "load_script $(printf %q "$SCRIPT_NODESC")"
tab "--no-descriptions script" 'build\n:0' 9 'korro b' "<build> compopt=[]"
run_bash "$STANDIN_BIN"
# The words reach the program unquoted, an empty word after a blank but not after
# "=", the request command as generated; standard error is discarded.
check_requests "\
request <__complete> <b> active-help=unset
request <__complete> <> active-help=unset
request <__complete> <b> active-help=unset
request <__complete> <> active-help=unset
request <__complete> <> active-help=unset
request <__complete> <> active-help=unset
request <__complete> <> active-help=unset
request <__complete> <> active-help=unset
request <__complete> <host:p> active-help=unset
request <__complete> <--level=> active-help=unset
request <__complete> <--level=t> active-help=unset
request <__complete> <with s> active-help=unset
request <__complete> <> active-help=unset
request <__complete> <> active-help=unset
request <__complete> <> active-help=unset
request <__complete> <bu> active-help=unset
request <__completeNoDesc> <b> active-help=unset"
unset STANDIN_LOG

# --- the line is read, never run -------------------------------------------------------
# Each construct creates the file "canary" in the working directory if the shell
# runs it (the driver reports "ran=canary"); korro must get it as literal text.
# Columns: as typed, as korro receives it. bash-completion drops a redirection
# before the current word and completes file names itself on one under the cursor.
# shellcheck disable=SC2016 # text as typed, for the shell under test
CONSTRUCTS=(
  '$(>canary)'"$TAB"'$(>canary)'
  '`>canary`'"$TAB"'`>canary`'
  '"$(>canary)"'"$TAB"'$(>canary)'
  '"`>canary`"'"$TAB"'`>canary`'
  '<(>canary)'"$TAB"'<(>canary)'
  '>(>canary)'"$TAB"'>(>canary)'
  '${x:=$(>canary)}'"$TAB"'${x:=$(>canary)}'
  '$((x[$(>canary)]))'"$TAB"'$((x[$(>canary)]))'
  '>canary'"$TAB"'>canary'
)
REQUESTS=$WORK/requests-quoting.log
export STANDIN_LOG=$REQUESTS
expected_requests=""
emit "load_script $(printf %q "$SCRIPT")"
for entry in "${CONSTRUCTS[@]}"; do
  typed=${entry%%"$TAB"*} received=${entry#*"$TAB"}
  if [[ $typed == [\<\>]* ]]; then
    tab "not run, in an earlier word: $typed" ':4' 9 "korro $typed b" " compopt=[+o default]"
    tab "not run, in the current word: $typed" ':4' 9 "korro $typed" " compopt=[]"
    expected_requests+="request <__complete> <b> active-help=unset$NL"
  else
    tab "not run, in an earlier word: $typed" ':4' 9 "korro $typed b" " compopt=[+o default]"
    tab "not run, in the current word: $typed" ':4' 9 "korro $typed" " compopt=[+o default]"
    expected_requests+="request <__complete> <$received> <b> active-help=unset$NL"
    expected_requests+="request <__complete> <$received> active-help=unset$NL"
  fi
  tab "not run, in a flag's value: $typed" ':4' 9 "korro --help=$typed" " compopt=[+o default]"
  expected_requests+="request <__complete> <--help=$received> active-help=unset$NL"
  # No such program: nothing is asked, no file is created.
  tab "not run, in the program word: $typed" ':4' 9 "$typed/korro b" " compopt=[]"
done
for entry in "${QUOTING[@]}"; do
  typed=${entry%%"$TAB"*} received=${entry#*"$TAB"}
  tab "quoting: $typed" ':4' 9 "korro $typed x" " compopt=[+o default]"
  expected_requests+="request <__complete> $received <x> active-help=unset$NL"
done
# File names are offered only for a word whose expansion runs nothing: readline's
# fallback (directive 0) and _filedir (8, 16) expand the word to find its
# directory, and a subscript or $((...)) there runs what it holds. Columns: as
# typed, as korro receives it, "none" (no fallback, no _filedir) or "files".
# The effect is shown in tmux below.
# shellcheck disable=SC2016,SC2088 # text as typed, for the shell under test
FILE_WORDS=(
  '${a[`>canary`]}/|${a[`>canary`]}/|none'
  '"${a[$(>canary)]}/|${a[$(>canary)]}/|none'
  # No "$(" as typed: the subscript's expansion puts it together.
  '${a[x[$\(>canary)]]}/|${a[x[$(>canary)]]}/|none'
  '$((x["$"(>canary)]))/|$((x[$(>canary)]))/|none'
  '${x:-$(>canary)}/|${x:-$(>canary)}/|none'
  '${#x}|${#x}|none'
  # Decoded, it could hold anything: an ANSI-C quoted word goes without.
  "\$'a b'/|a b/|none"
  '$HOME/|$HOME/|files'
  '${HOME}/|${HOME}/|files'
  '~/|~/|files'
  # Only a leading $NAME/ is left to bash-completion: the script lists the
  # names that begin with the text "a$" itself, and there are none.
  'a$|a$|none'
)
for entry in "${FILE_WORDS[@]}"; do
  IFS='|' read -r typed received kind <<<"$entry"
  if [[ $kind == none ]]; then
    for directive in 0 8 16; do
      tab "no file names for $typed (directive $directive)" ":$directive" 9 "korro build $typed" " compopt=[+o default]"
      expected_requests+="request <__complete> <build> <$received> active-help=unset$NL"
    done
  else
    tab "file names for $typed" ':0' 9 "korro build $typed" " compopt=[]"
    expected_requests+="request <__complete> <build> <$received> active-help=unset$NL"
  fi
done
tab "quoting: an unclosed quote in the current word ends with it" ':4' 9 'korro "a b' " compopt=[+o default]"
expected_requests+="request <__complete> <a b> active-help=unset$NL"
# A word with a quote or a backslash goes to none of bash-completion's helpers
# nor to readline: the script lists the names that begin with its text itself,
# and none when that text has a "$" or a "~" compgen would expand. Columns: the
# answer, the word as typed and as korro receives it, what is offered.
# shellcheck disable=SC2016 # text as typed, for the shell under test
LITERAL_WORDS=(
  ":0|'a|a|<a.txt> compopt=[+o default,-o filenames]"
  ':0|a\.|a.|<a.txt> compopt=[+o default,-o filenames]'
  "txt\\n:8|'||<a.txt><docs><sub> compopt=[+o default,-o filenames]"
  'md\n:8|"||<b.md><docs><sub> compopt=[+o default,-o filenames]'
  ':16|"s|s|<sub> compopt=[+o default,-o filenames]'
  "sub\\n:16|'i|i|<inner> compopt=[+o default,-o filenames]"
  ":0|'\$HOME/|\$HOME/| compopt=[+o default]"
  ":16|'~/|~/| compopt=[+o default]"
)
for entry in "${LITERAL_WORDS[@]}"; do
  IFS='|' read -r answer typed received offered <<<"$entry"
  tab "file names listed by the script for $typed (directive ${answer##*:})" "$answer" 9 "korro build $typed" "$offered"
  expected_requests+="request <__complete> <build> <$received> active-help=unset$NL"
done
run_bash "$STANDIN_BIN"
check_requests "${expected_requests%"$NL"}"

# The program word as typed still names the program: an alias, a path, a path
# with a blank, "~" before a plain or an escaped path. korro is not on the search path here, so every request
# below came through the program word.
mkdir -p "$HOME/bin" "$WORK/my dir"
ln -s "$STANDIN_BIN/korro" "$HOME/bin/korro"
ln -s "$STANDIN_BIN/korro" "$WORK/my dir/korro"
: >"$REQUESTS"
# shellcheck disable=SC2088 # "~" is for the shell under test
PROGRAMS=(
  "k"
  "$STANDIN_BIN/korro"
  "$(printf %q "$WORK/my dir/korro")"
  "'$WORK/my dir/korro'"
  "~/bin/korro"
  "~/../my\ dir/korro"
)
emit "load_script $(printf %q "$SCRIPT")"
emit "shopt -s expand_aliases; alias k=$(printf %q "$STANDIN_BIN/korro"); complete -F __start_korro k"
expected_requests=""
for program in "${PROGRAMS[@]}"; do
  tab "program word: $program" ':4' 9 "$program b" " compopt=[+o default]"
  expected_requests+="request <__complete> <b> active-help=unset$NL"
done
# A program word with variables and "~" names the program the shell would run:
# never one in a folder named as the word is typed, which a checkout could hold.
# Any other expansion, and a "$" or "~" that stays text, runs nothing.
# Columns: the word, "home" when the stand-in in $HOME/bin answers.
# shellcheck disable=SC2016,SC2088 # text as typed, for the shell under test
PROGRAM_WORDS=(
  '$HOME/bin/korro|home'
  '"$HOME"/bin/korro|home'
  '${HOME}/bin/korro|home'
  '"${HOME}/bin/korro"|home'
  '~/bin/korro|home'
  # root's home holds no bin/korro.
  '~root/bin/korro|none'
  "'\$HOME'/bin/korro|none"
  '\$HOME/bin/korro|none'
  '\~/bin/korro|none'
  '$HOME/bin/korr[o]|none'
  '{$HOME,x}/bin/korro|none'
  '${HOME:+$HOME}/bin/korro|none'
  '~nosuchuser/bin/korro|none'
)
for entry in "${PROGRAM_WORDS[@]}"; do
  program=${entry%|*}
  literal_fake "$program"
  if [[ ${entry##*|} == home ]]; then
    tab "program word: $program" ':4' 9 "$program b" " compopt=[+o default]"
    expected_requests+="request <__complete> <b> active-help=unset$NL"
  else
    tab "program word: $program" ':4' 9 "$program b" " compopt=[]"
  fi
done
run_bash "$ORIG_PATH"
check_requests "${expected_requests%"$NL"}"
check "program word: no program in a folder named as typed runs" no "$([[ -e $WORK/literal-ran ]] && echo yes || echo no)"
rm -rf "$FILES"/[\$~{]*
unset STANDIN_LOG

# --- an interactive bash in tmux ----------------------------------------------------
# The user's setup of the help text: bash-completion, then the script from the
# program itself. Only readline shows whether a blank was inserted and whether
# file names come when the program offers nothing.
bash_rc_start '<(korro completion bash)' >"$WORK/bashrc"
TMUX_SOCKET=korro-bash-$$
# shellcheck source=SCRIPTDIR/tmux.sh
source "$TESTS_DIR/e2e/tmux.sh"
trap 'T kill-server 2>/dev/null; rm -rf "$WORK"' EXIT
T new-session -d -s t -x 200 -y 50 -c "$FILES" env -i HOME="$HOME" TERM=xterm LC_ALL=C.UTF-8 \
  PATH="$REAL_BIN:$ORIG_PATH" bash --noprofile --rcfile "$WORK/bashrc" -i


typed "tmux: TAB completes 're' to 'rebuild' and a blank" 'korro re' Tab '@' '^PROMPT> korro rebuild @'
typed "tmux: two TABs list the commands with descriptions" 'korro ' Tab Tab \
  'rebuild +\(Full rebuild with fresh container\)'
typed "tmux: a positional word of build completes file names" 'korro build ' Tab Tab 'a\.txt +b\.md +c\.log'
typed "tmux: a unique file name is inserted" 'korro build a' Tab '@' '^PROMPT> korro build a\.txt @'
typed "tmux: after completion bash nothing is inserted" 'korro completion bash ' Tab Tab '@' \
  '^PROMPT> korro completion bash @'
check "tmux: after completion bash no file names are listed" no "$(screen | grep -q 'a\.txt' && echo yes || echo no)"

# runs_nothing LINE KEYS...: typing LINE and KEYS, then "@", creates no canary.
runs_nothing() {
  local line=$1
  shift
  T send-keys -t t C-u C-l
  wait_for '^PROMPT> $' || { check "tmux: $line" "a clean prompt" "$(screen)"; return; }
  T send-keys -t t -l "$line"
  T send-keys -t t "$@" @
  if wait_for '@ *$'; then
    check "tmux: TAB runs nothing in: $line" no "$([[ -e $FILES/canary ]] && echo yes || echo no)"
  else
    check "tmux: TAB runs nothing in: $line" "the line and @" "$(screen)"
  fi
  rm -f "$FILES/canary"
}

# A quoted word is completed by the script itself, the quote kept.
typed "tmux: a file name after a single quote" "korro build 'a" Tab '@' "^PROMPT> korro build 'a\\.txt' @"
typed "tmux: a file name after a redirection and a double quote" 'korro >"b' Tab '@' '^PROMPT> korro >"b\.md" @'

# A quoted "$" after a redirection: bash-completion would evaluate the word.
# shellcheck disable=SC2016 # text as typed, for the shell under test
REDIRECTED_WORDS=(
  "korro >'\$HOME;touch canary"
  "korro > '\$HOME;touch canary"
  "korro 2>'\$HOME|touch canary"
  "korro build <'\$HOME&touch canary"
  "korro >'\$PWD;touch canary"
  "korro >'\${HOME};touch canary"
  "korro >'\$1;touch canary"
  "korro >'\$HOME>canary"
)
for line in "${REDIRECTED_WORDS[@]}"; do
  runs_nothing "$line" Tab Tab
done

# The constructs again, as readline splits them: after TAB and "@" no canary.
for entry in "${CONSTRUCTS[@]}"; do
  typed=${entry%%"$TAB"*}
  for line in "korro $typed b" "korro $typed" "korro --help=$typed" "$typed/korro b"; do
    runs_nothing "$line" Tab
  done
done

# --- file names for a word that may run code, in tmux ------------------------------
# readline's own file-name completion (directive 0), _filedir (8 and 16) and
# _init_completion after a redirection expand the word to find its directory;
# a subscript, an offset or $((...)) there runs the command substitution in it.
# Each line is tried with the stand-in answering a directive that leads there;
# words of plain parameters still complete file names.

# answer ANSWER: the stand-in, first on the search path, answers with ANSWER.
answer() {
  T send-keys -t t C-u C-l
  wait_for '^PROMPT> $' || check "tmux: answer $1" "a clean prompt" "$(screen)"
  T send-keys -t t -l "export PATH=$(printf %q "$STANDIN_BIN"):\$PATH STANDIN_ANSWER=$(printf %q "$1") && echo \"answer: \$(type -p korro) \$STANDIN_ANSWER\""
  T send-keys -t t Enter
  wait_for "^answer: $STANDIN_BIN/korro ${1//\\/\\\\}\$" || check "tmux: answer $1" "the stand-in answers" "$(screen)"
}
mkdir -p "$HOME/hdir"
touch "$HOME/hfile.txt"
# shellcheck disable=SC2016 # text as typed, for the shell under test
CODE_WORDS=('${a[`>canary`]}/' '"${a[$(>canary)]}/' '${a[x[$\(>canary)]]}/' '${x:-$(>canary)}/'
  # _filedir's quoting evaluates a word that begins with '$.
  "'\$HOME;>canary")
for fallback in ':0|korro build ' ':8|korro build ' ':16|korro build ' ':0|korro build --out=' \
  ':4|korro b >' ':4|korro b 2> '; do
  answer "${fallback%%|*}"
  for word in "${CODE_WORDS[@]}"; do
    runs_nothing "${fallback#*|}$word" Tab Tab
  done
done
# shellcheck disable=SC2016 # text as typed, for the shell under test
{
  answer ':0'
  typed 'tmux: ${HOME}/ still completes file names' 'korro build ${HOME}/h' Tab Tab '@' 'hdir/ +hfile\.txt'
  answer ':16'
  typed 'tmux: $HOME/ still completes directories' 'korro build $HOME/h' Tab '@' '^PROMPT> korro build \$HOME/hdir/@'
  answer 'txt\n:8'
  typed 'tmux: $HOME/ still completes file names by extension' 'korro build $HOME/h' Tab Tab '@' 'hdir/ +hfile\.txt'
  answer ':4'
  typed 'tmux: $HOME/ still completes file names after a redirection' 'korro b >$HOME/h' Tab Tab '@' \
    'hdir/ +hfile\.txt'
}

# --- values are inserted quoted, whatever they hold ----------------------------------
# The stand-in answers with values that hold blanks, quotes, ";", $(...) and
# backquotes: the one match, the common part of two and a value given twice
# (readline takes two equal lines for one match) are inserted quoted, and Enter
# then gives korro the value itself, running nothing.
# shellcheck disable=SC2016 # text as typed, for the shell under test
HOSTILE=$'a b\'c"d;$(touch canary)`touch canary`'
HOSTILE_LOG=$WORK/hostile.log
HOSTILE_ANSWERS=0
# hostile_case NAME ANSWER VALUE KEYS...: the stand-in answers ANSWER (printf %b
# escapes); after KEYS and Enter korro must have been run with VALUE alone.
hostile_case() {
  local name="tmux: $1" file=$WORK/answer$((++HOSTILE_ANSWERS))
  printf '%s' "$2" >"$file"
  T send-keys -t t C-u C-l
  T send-keys -t t -l "export STANDIN_LOG=$HOSTILE_LOG STANDIN_ANSWER=\"\$(<$(printf %q "$file"))\" && echo ready-$HOSTILE_ANSWERS"
  T send-keys -t t Enter
  wait_for "^ready-$HOSTILE_ANSWERS\$" || { check "$name" "the stand-in answers" "$(screen)"; return; }
  : >"$HOSTILE_LOG"
  T send-keys -t t -l 'korro '
  T send-keys -t t "${@:4}" Enter
  # The log holds the requests of the TAB, then the run.
  within 20 grep -qv '^request <__complete>' "$HOSTILE_LOG"
  check "$name" "request <$3> active-help=unset" "$(grep -v '^request <__complete>' "$HOSTILE_LOG")"
  check "$name: nothing ran" no "$([[ -e $FILES/canary ]] && echo yes || echo no)"
  rm -f "$FILES/canary"
}
hostile_case "one value" "$HOSTILE"'\tIts description\n:4' "$HOSTILE" Tab
hostile_case "the common part of two values" "$HOSTILE"'1\n'"$HOSTILE"'2\n:4' "${HOSTILE}2" Tab 2
hostile_case "a value given twice" "$HOSTILE"'\tOne\n'"$HOSTILE"'\tTwo\n:4' "$HOSTILE" Tab
finish
