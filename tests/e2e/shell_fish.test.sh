# fish completion: the generated script sourced into fish, each line completed
# with `complete --do-complete`; plus the script installed where the help text
# of `completion fish` puts it, found by fish's autoloading.
source "$TESTS_DIR/shells/lib.sh"
require_program fish

generate_scripts fish

run_fish() { run_cases env PATH="$1:$ORIG_PATH" fish --no-config "$SHELLS_DIR/fish_driver.fish"; }

FILE_NAMES='<a.txt><b.md><c.log><docs/><sub/>'

# --- the real korro -------------------------------------------------------------
add_command "source $SCRIPT"
add_case "real: top-level commands with descriptions" '' 'korro ' \
  '<add-member{Add a user to an organization}><build{Re-run build script in existing container}><completion{Generate the autocompletion script for the specified shell}><help{Help about any command}><rebuild{Full rebuild with fresh container}><shell{Open an interactive shell in a container}>'
add_case "real: 're' gives rebuild alone" '' 'korro re' '<rebuild{Full rebuild with fresh container}>'
add_case "real: completion offers the four shells" '' 'korro completion ' \
  '<bash{Generate the autocompletion script for bash}><fish{Generate the autocompletion script for fish}><powershell{Generate the autocompletion script for powershell}><zsh{Generate the autocompletion script for zsh}>'
add_case "real: flags after -" '' 'korro build -' '<-h{help for build}><--help{help for build}>'
add_case "real: a service command's positional word falls back to files (directive 0)" '' 'korro build ' "$FILE_NAMES"
add_case "real: completion bash offers nothing, not even files (directive 4)" '' 'korro completion bash ' ''
add_command "set -gx BASH_COMP_DEBUG_FILE $DEBUG_LOG"
add_case "real: an unknown command falls back to files" '' 'korro deploy ' "$FILE_NAMES"
add_command "set -e BASH_COMP_DEBUG_FILE"
add_command "source $SCRIPT_NODESC"
add_case "real, --no-descriptions: values alone" '' 'korro ' '<add-member><build><completion><help><rebuild><shell>'
run_fish "$REAL_BIN"

check_debug_log "request: KORRO_ACTIVE_HELP=0 korro __complete deploy ''"

# The place the help text names for every new session; fish finds it by itself.
mkdir -p "$HOME/.config/fish/completions"
cp "$SCRIPT" "$HOME/.config/fish/completions/korro.fish"
check "real: autoloaded from ~/.config/fish/completions" '<shell	Open an interactive shell in a container>' \
  "$(cd "$FILES" && PATH=$REAL_BIN:$ORIG_PATH fish -c 'complete --do-complete "korro sh"' | sed 's/.*/<&>/')"
rm -r "$HOME/.config/fish"

# --- every directive bit, through the stand-in -----------------------------------
export STANDIN_LOG=$REQUESTS
add_command "source $SCRIPT"
add_case "no-space bit: a second value keeps fish from adding a blank" 'build\tdesc\n:2' 'korro b' '<build{desc}><build.>'
add_case "no-space bit: not for a value ending in '='" 'level=\n:2' 'korro l' '<level=>'
add_case "no-space bit: several values stay as they are" 'build\nbuilt\n:2' 'korro bu' '<build><built>'
add_case "keep-order bit" 'zeta\nalpha\nmid\n:36' 'korro ' '<zeta><alpha><mid>'
add_case "without keep-order fish sorts" 'zeta\nalpha\nmid\n:4' 'korro ' '<alpha><mid><zeta>'
add_case "error bit: fish's own file names" 'build\n:1' 'korro ' "$FILE_NAMES"
add_case "file-extension bit: fish's own file names" 'txt\n:8' 'korro ' "$FILE_NAMES"
add_case "directory bit: fish's own file names" ':16' 'korro ' "$FILE_NAMES"
add_case "no match and no-file bit: nothing" 'build\n:4' 'korro x' ''
add_case "no match and directive 0: file names" 'build\n:0' 'korro a' '<a.txt>'
add_case "a program that writes nothing: file names" '' 'korro ' "$FILE_NAMES"
add_case "no directive line counts as directive 0" 'alpha\nbeta' 'korro b' '<beta>'
add_case "trailing blank lines are no part of the answer" 'alpha\n:4\n\n  \n' 'korro ' '<alpha>'
add_case "flag value after '=': the flag goes in front" 'one\tFirst\ntwo\n:4' 'korro --level=' \
  '<--level=one{First}><--level=two>'
add_case "quoted words reach the program as one word" 'x\n:4' "korro 'with space' " '<x>'
add_case "quoting and escapes: the words fish makes of them" 'x\n:4' \
  "korro 'a b' \"a b\" a\\ b \"completion\" --flag=value " '<x>'

# The program word as typed reaches the same program, wherever it lies.
mkdir -p "$WORK/my dir" "$HOME/bin"
ln -s "$STANDIN_BIN/korro" "$WORK/my dir/korro"
ln -s "$STANDIN_BIN/korro" "$HOME/bin/korro"
add_case "program word: a path with a blank, quoted" 'x\n:4' "'$WORK/my dir/korro' " '<x>'
add_case "program word: a path with a blank, escaped" 'x\n:4' "$WORK/my\\ dir/korro " '<x>'
add_case "program word: a path from the home directory" 'x\n:4' '~/bin/korro ' '<x>'
add_command "alias k korro"
add_case "program word: an alias" 'x\n:4' 'k ' '<x>'
add_case "program word: no program there, fish's own file names" 'x\n:4' "$WORK/nowhere/korro " "$FILE_NAMES"

# fish leaves these to the words: evaluated, each would create the file "ran".
for construct in '(touch ran)' '$(touch ran)' '"$(touch ran)"' '{a,(touch ran)}'; do
  add_canary_case "$construct in an earlier word" "korro $construct b"
  add_canary_case "$construct in the current word" "korro b $construct"
done
# A program path may hold any of them, and a ";" besides.
for name in '(touch ran)' '$(touch ran)' ';touch ran;'; do
  mkdir -p "$WORK/progs/$name"
  ln -s "$STANDIN_BIN/korro" "$WORK/progs/$name/korro"
  add_canary_case "$name in the program word" "'$WORK/progs/$name/korro' b"
done

add_command "source $SCRIPT_NODESC"
add_case "--no-descriptions script" 'build\n:4' 'korro b' '<build>'
run_fish "$STANDIN_BIN" 2>"$WORK/stderr"
# A program that cannot be run, or a request fish cannot parse, would be
# reported on the terminal.
check "fish printed nothing on the terminal" "" "$(<"$WORK/stderr")"

# One request per TAB, also for an empty answer; active help always off.
# Loading a script completes "korro " once when the program is on PATH.
check_requests "\
request <__complete> <b> active-help=0
request <__complete> <l> active-help=0
request <__complete> <bu> active-help=0
request <__complete> <> active-help=0
request <__complete> <> active-help=0
request <__complete> <> active-help=0
request <__complete> <> active-help=0
request <__complete> <> active-help=0
request <__complete> <x> active-help=0
request <__complete> <a> active-help=0
request <__complete> <> active-help=0
request <__complete> <b> active-help=0
request <__complete> <> active-help=0
request <__complete> <--level=> active-help=0
request <__complete> <with space> <> active-help=0
request <__complete> <a b> <a b> <a b> <completion> <--flag=value> <> active-help=0
request <__complete> <> active-help=0
request <__complete> <> active-help=0
request <__complete> <> active-help=0
request <__complete> <> active-help=0
request <__complete> <(touch ran)> <b> active-help=0
request <__complete> <b> <(touch ran)> active-help=0
request <__complete> <\$(touch ran)> <b> active-help=0
request <__complete> <b> <\$(touch ran)> active-help=0
request <__complete> <\$(touch ran)> <b> active-help=0
request <__complete> <b> <\"\$(touch ran)\"> active-help=0
request <__complete> <{a,(touch ran)}> <b> active-help=0
request <__complete> <b> <{a,(touch ran)}> active-help=0
request <__complete> <b> active-help=0
request <__complete> <b> active-help=0
request <__complete> <b> active-help=0
request <__completeNoDesc> <> active-help=0
request <__completeNoDesc> <b> active-help=0"

finish
