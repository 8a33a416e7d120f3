# zsh completion in an interactive zsh with compinit, driven through zsh/zpty:
# what each TAB offered (matches, their descriptions, the compadd options that
# matter) and the line after it.
source "$TESTS_DIR/shells/lib.sh"
require_program zsh

generate_scripts zsh

run_zsh() { run_cases env PATH="$1:$ORIG_PATH" WORK="$WORK" SHELLS_DIR="$SHELLS_DIR" zsh -f "$SHELLS_DIR/zsh_driver.zsh"; }

FILE_NAMES='[files] a.txt b.md c.log docs sub'

# --- the real korro -------------------------------------------------------------
add_command "source $SCRIPT"
add_case "real: top-level commands with descriptions" '' 'korro ' \
  "[]$(for row in "${ROOT_DESC[@]}"; do
    printf ' %s{%-*s-- %s}' "${row%%"$TAB"*}" $((ROOT_WIDTH + 2)) "${row%%"$TAB"*}" "${row#*"$TAB"}"
  done) ; nmatches=${#ROOT_NAMES[@]} ; line=<korro >"
add_case "real: 're' gives rebuild alone" '' 'korro re' \
  '[] rebuild{rebuild  -- Full rebuild with fresh container} ; nmatches=1 ; line=<korro rebuild >'
add_case "real: completion offers the four shells" '' 'korro completion ' \
  "[]$(for row in "${SHELL_DESC[@]}"; do
    printf ' %s{%-*s-- %s}' "${row%%"$TAB"*}" $((SHELL_WIDTH + 2)) "${row%%"$TAB"*}" "${row#*"$TAB"}"
  done) ; nmatches=${#SHELL_NAMES[@]} ; line=<korro completion >"
# _describe shows flags that share a description on one line.
add_case "real: flags after -" '' 'korro build -' \
  '[unsorted] --help ; [unsorted] -h ; nmatches=4 ; line=<korro build ->'
add_case "real: a service command's positional word falls back to files (directive 0)" '' 'korro build ' \
  "$FILE_NAMES ; nmatches=5 ; line=<korro build >"
add_case "real: completion bash offers nothing, not even files (directive 4)" '' 'korro completion bash ' \
  ' ; nmatches=0 ; line=<korro completion bash >'
add_command "export BASH_COMP_DEBUG_FILE=$DEBUG_LOG"
add_case "real: an unknown command falls back to files" '' 'korro deploy ' \
  "$FILE_NAMES ; nmatches=5 ; line=<korro deploy >"
add_command "unset BASH_COMP_DEBUG_FILE"
add_command "source $SCRIPT_NODESC"
add_case "real, --no-descriptions: values alone" '' 'korro ' \
  "[] ${ROOT_NAMES[*]} ; nmatches=${#ROOT_NAMES[@]} ; line=<korro >"
# The place the help text of `completion zsh` names: a file _korro in fpath,
# found by compinit through its #compdef line.
mkdir -p "$WORK/fpath"
cp "$SCRIPT" "$WORK/fpath/_korro"
add_command "unfunction _korro __korro_debug __korro_run; fpath=($WORK/fpath \$fpath); compinit -u -d $WORK/zcompdump2"
add_case "real: autoloaded from fpath" '' 'korro sh' \
  '[] shell{shell  -- Open an interactive shell in a container} ; nmatches=1 ; line=<korro shell >'
add_case "real: autoloaded from fpath, second TAB" '' 'korro completion f' \
  '[] fish{fish  -- Generate the autocompletion script for fish} ; nmatches=1 ; line=<korro completion fish >'
run_zsh "$REAL_BIN"

check_debug_log "request: korro __complete deploy *''"

# --- every directive bit, through the stand-in -----------------------------------
export STANDIN_LOG=$REQUESTS
add_command "source $SCRIPT"
add_case "no-space bit" 'build\tdesc\n:2' 'korro b' "[S=''] build{build  -- desc} ; nmatches=1 ; line=<korro build>"
add_case "keep-order bit" 'zeta\nalpha\nmid\n:36' 'korro ' '[unsorted] zeta alpha mid ; nmatches=3 ; line=<korro >'
add_case "error bit: nothing at all" 'build\n:1' 'korro b' ' ; nmatches=0 ; line=<korro b>'
add_case "file-extension bit: one pattern per extension, directories too" 'txt\n*.md\n:8' 'korro ' \
  '[files] a.txt ; [files] b.md ; [files] docs sub ; nmatches=4 ; line=<korro >'
add_case "directory bit" ':16' 'korro ' '[files] docs sub ; [files] docs sub ; nmatches=2 ; line=<korro >'
add_case "directory bit with a directory to look in" 'sub\n:16' 'korro ' \
  '[files] inner ; [files] inner ; nmatches=1 ; line=<korro inner/>'
add_case "a value with ':' reaches _describe escaped, with its description" 'host:port\tDesc\nhost:path\n:4' 'korro host:p' \
  '[] host:port{host:port  -- Desc} ; [] host:path ; nmatches=2 ; line=<korro host:p>'
add_case "a single value with ':' is inserted whole" 'host:port\tDesc\n:4' 'korro h' \
  '[] host:port{host:port  -- Desc} ; nmatches=1 ; line=<korro host:port >'
add_case "flag value after '=': the flag is the prefix" 'one\ntwo\n:4' 'korro --level=' \
  "[P='--level='] one two ; nmatches=2 ; line=<korro --level=>"
add_case "flag value after '=': inserted behind the flag" 'one\ntwo\n:4' 'korro --level=t' \
  "[P='--level='] two ; nmatches=1 ; line=<korro --level=two >"
add_case "active help becomes messages" '_activeHelp_ Pick a target\n_activeHelp_ \nbuild\n:4' 'korro ' \
  'message{Pick a target} ; message{--} ; [] build ; nmatches=1 ; line=<korro build >'
add_case "active help alone: no -- message" '_activeHelp_ Nothing to pick\n:4' 'korro ' \
  'message{Nothing to pick} ; nmatches=0 ; line=<korro >'
add_case "no match and no-file bit: nothing" 'build\n:4' 'korro x' ' ; nmatches=0 ; line=<korro x>'
add_case "no match and directive 0: file names" 'build\n:0' 'korro ' \
  '[] build ; nmatches=1 ; line=<korro build >'
add_case "no match and directive 0: file names for another word" 'build\n:0' 'korro a' \
  '[files] a.txt ; nmatches=1 ; line=<korro a.txt >'
add_case "no directive line counts as directive 0" 'alpha\nbeta' 'korro b' \
  "[] beta ; nmatches=1 ; line=<korro beta >"
add_case "a program that writes nothing: file names" '' 'korro ' "$FILE_NAMES ; nmatches=5 ; line=<korro >"
add_command "source $SCRIPT_NODESC"
add_case "--no-descriptions script" 'build\n:0' 'korro b' '[] build ; nmatches=1 ; line=<korro build >'
run_zsh "$STANDIN_BIN"

check_requests "\
request <__complete> <b> active-help=unset
request <__complete> <> active-help=unset
request <__complete> <b> active-help=unset
request <__complete> <> active-help=unset
request <__complete> <> active-help=unset
request <__complete> <> active-help=unset
request <__complete> <host:p> active-help=unset
request <__complete> <h> active-help=unset
request <__complete> <--level=> active-help=unset
request <__complete> <--level=t> active-help=unset
request <__complete> <> active-help=unset
request <__complete> <> active-help=unset
request <__complete> <x> active-help=unset
request <__complete> <> active-help=unset
request <__complete> <a> active-help=unset
request <__complete> <b> active-help=unset
request <__complete> <> active-help=unset
request <__completeNoDesc> <b> active-help=unset"

# --- the line is read, never run -------------------------------------------------------
# Each construct creates the file "canary" in the working directory if the shell
# runs it (the driver reports "ran=canary"); korro must get it as literal text.
# Columns: as typed; the words korro receives with it in an earlier word
# ("korro X b"), under the cursor ("korro X") and in a flag's value
# ("korro --help=X"); "-" where zsh completes the word itself without asking.
# shellcheck disable=SC2016 # text as typed, for the shell under test
CONSTRUCTS=(
  '$(>canary)|<$(>canary)> <b>|<$(>canary)>|<--help=$(>canary)>'
  '`>canary`|<`>canary`> <b>|<`>canary`>|<--help=`>canary`>'
  '"$(>canary)"|<$(>canary)> <b>|<$(>canary)>|<--help=$(>canary)>'
  '<(>canary)|<<(>canary)> <b>|<<(>canary)>|<--help=<(>canary)>'
  '>(>canary)|<>(>canary)> <b>|<>(>canary)>|<--help=>(>canary)>'
  # zsh reads "=(" inside a word as text, then a redirection.
  '=(>canary)|<=(>canary)> <b>|-|<--help==(> <>'
  '${x::=$(>canary)}|<${x::=$(>canary)}> <b>|<${x::=$(>canary)}>|<--help=${x::=$(>canary)}>'
  '$((x[$(>canary)]))|<$((x[$(>canary)]))> <b>|<$((x[$(>canary)]))>|<--help=$((x[$(>canary)]))>'
  '>canary|<b>|-|-'
)
REQUESTS=$WORK/requests-quoting.log
export STANDIN_LOG=$REQUESTS
expected_requests=""
add_command "source $SCRIPT"
for entry in "${CONSTRUCTS[@]}"; do
  IFS='|' read -r typed earlier current flag <<<"$entry"
  add_case "not run, in an earlier word: $typed" ':4' "korro $typed b" " ; nmatches=0 ; line=<korro $typed b>"
  add_case "not run, in the current word: $typed" ':4' "korro $typed" " ; nmatches=0 ; line=<korro $typed>"
  add_case "not run, in a flag's value: $typed" ':4' "korro --help=$typed" " ; nmatches=0 ; line=<korro --help=$typed>"
  for received in "$earlier" "$current" "$flag"; do
    [[ $received == - ]] || expected_requests+="request <__complete> $received active-help=unset$NL"
  done
  # In the program word zsh runs =(...) itself before any completion function,
  # and reads >canary as a redirection with no program.
  [[ $typed == '=('* || $typed == '>canary' ]] && continue
  # No such program: nothing is asked, no file is created, file names are offered.
  add_case "not run, in the program word: $typed" ':4' "$typed/korro " "$FILE_NAMES ; nmatches=5 ; line=<$typed/korro >"
done
for entry in "${QUOTING[@]}"; do
  typed=${entry%%"$TAB"*} received=${entry#*"$TAB"}
  add_case "quoting: $typed" ':4' "korro $typed x" " ; nmatches=0 ; line=<korro $typed x>"
  expected_requests+="request <__complete> $received <x> active-help=unset$NL"
done
add_case "quoting: an unclosed quote in the current word ends with it" 'a b c\n:4' 'korro "a b' \
  '[] a b c ; nmatches=1 ; line=<korro "a b c" >'
expected_requests+="request <__complete> <a b> active-help=unset$NL"
run_zsh "$STANDIN_BIN"
check_requests "${expected_requests%"$NL"}"

# The program word as typed still names the program: an alias, a function, a
# global alias, a path, a path with a blank, "~" before a plain or an escaped
# path (zsh finds no completion for a quoted one). korro is not on the search
# path here, so every request below came through the program word.
mkdir -p "$HOME/bin" "$WORK/my dir"
ln -s "$STANDIN_BIN/korro" "$HOME/bin/korro"
ln -s "$STANDIN_BIN/korro" "$WORK/my dir/korro"
: >"$REQUESTS"
# shellcheck disable=SC2088 # "~" is for the shell under test
PROGRAMS=(
  "k"
  "kf"
  "$STANDIN_BIN/korro"
  "$(printf %q "$WORK/my dir/korro")"
  "~/bin/korro"
  "~/../my\ dir/korro"
)
add_command "source $SCRIPT"
add_command "alias k=$STANDIN_BIN/korro; compdef _korro k"
# A function and a global alias by the name typed run as on the command line.
add_command "kf() { $STANDIN_BIN/korro \"\$@\"; }; alias -g kg=$STANDIN_BIN/korro; compdef _korro kf kg"
expected_requests=""
for program in "${PROGRAMS[@]}"; do
  add_case "program word: $program" ':4' "$program b" " ; nmatches=0 ; line=<$program b>"
  expected_requests+="request <__complete> <b> active-help=unset$NL"
done
# zsh puts an alias's text in the program word before completion, unless
# complete_aliases is set: then the script expands it as the command line would.
add_command "setopt complete_aliases"
for program in k kg; do
  add_case "program word with complete_aliases: $program" ':4' "$program b" " ; nmatches=0 ; line=<$program b>"
  expected_requests+="request <__complete> <b> active-help=unset$NL"
done
add_command "unsetopt complete_aliases"
# A program word with variables and "~" names the program the shell would run:
# never one in a folder named as the word is typed, which a checkout could hold.
# Any other expansion, and a "$" or "~" that stays text, runs nothing (zsh then
# offers file names). Columns: the word, "home" when the stand-in in $HOME/bin
# answers.
# shellcheck disable=SC2016,SC2088 # text as typed, for the shell under test
PROGRAM_WORDS=(
  '$HOME/bin/korro|home'
  '"$HOME"/bin/korro|home'
  '${HOME}/bin/korro|home'
  '~/bin/korro|home'
  # root's home holds no bin/korro.
  '~root/bin/korro|none'
  "'\$HOME'/bin/korro|none"
  '\$HOME/bin/korro|none'
  '$HOME/bin/korr[o]|none'
  '$HOME:h/home/bin/korro|none'
  '${HOME:+$HOME}/bin/korro|none'
  '~nosuchuser/bin/korro|none'
)
for entry in "${PROGRAM_WORDS[@]}"; do
  program=${entry%|*}
  literal_fake "$program"
  if [[ ${entry##*|} == home ]]; then
    add_case "program word: $program" ':4' "$program b" " ; nmatches=0 ; line=<$program b>"
    expected_requests+="request <__complete> <b> active-help=unset$NL"
  else
    add_case "program word: $program" ':4' "$program b" "[files] b.md ; nmatches=1 ; line=<$program b.md >"
  fi
done
run_cases env PATH="$ORIG_PATH" WORK="$WORK" SHELLS_DIR="$SHELLS_DIR" zsh -f "$SHELLS_DIR/zsh_driver.zsh"
check_requests "${expected_requests%"$NL"}"
check "program word: no program in a folder named as typed runs" no "$([[ -e $WORK/literal-ran ]] && echo yes || echo no)"
rm -rf "$FILES"/[\$~{]*

# --- file names only for a word whose expansion runs nothing --------------------------
# zsh's _files expands a word with a "$" before a "/" to find its directory, and
# so runs a $(...) in it, whatever the TAB widget; korro's script does not call
# it for such a word, whatever the directive. ":" first: zsh runs a bare
# redirection as `cat`, which would read the terminal.
mkdir -p "$HOME/hdir"
touch "$HOME/hfile.txt"
add_command "source $SCRIPT"
# shellcheck disable=SC2016 # text as typed, for the shell under test
for word in '$(:>canary)/' '"$(:>canary)"/' '${a[$(:>canary)]}/' '${x:-$(:>canary)}/s' '`:>canary`/'; do
  for directive in 0 8 16; do
    add_case "no file names for $word (directive $directive)" ":$directive" "korro build $word" \
      " ; nmatches=0 ; line=<korro build $word>"
  done
done
# shellcheck disable=SC2016 # text as typed, for the shell under test
{
  add_case 'file names for $HOME/' ':0' 'korro build $HOME/h' '[files] hdir hfile.txt ; nmatches=2 ; line=<korro build $HOME/h>'
  add_case 'directories for ${HOME}/' ':16' 'korro build ${HOME}/h' '[files] hdir ; [files] hdir ; nmatches=1 ; line=<korro build ${HOME}/hdir/>'
}
run_zsh "$STANDIN_BIN"

# --- values are inserted quoted, extensions stay text ------------------------------------
# Values that hold blanks, quotes, ";", $(...) and backquotes are inserted as zsh
# quotes them, alone or as the common part of two. A file extension is a literal
# suffix: a glob operator in it matches itself, and a glob qualifier, which
# runs code (here it renames every match "ran"), is text.
# shellcheck disable=SC2016 # text as typed, for the shell under test
HOSTILE=$'a b\'c"d;$(touch canary)`touch canary`'
# shellcheck disable=SC2016 # zsh's program
QUOTED=$(zsh -fc 'print -r -- ${(q)1}' zsh "$HOSTILE")
add_command "source $SCRIPT"
add_case "one value is inserted quoted" "$HOSTILE"'\tIts description\n:4' 'korro ' \
  "[] $HOSTILE{$HOSTILE  -- Its description} ; nmatches=1 ; line=<korro $QUOTED >"
add_case "the common part of two values is inserted quoted" "$HOSTILE"'1\n'"$HOSTILE"'2\n:4' 'korro ' \
  "[] ${HOSTILE}1 ${HOSTILE}2 ; nmatches=2 ; line=<korro $QUOTED>"
add_case "an extension with a glob operator matches itself" 't?t\n:8' 'korro ' \
  '[files] docs sub ; nmatches=2 ; line=<korro >'
add_case "a glob qualifier in an extension runs nothing" '*(e,REPLY=ran,)\n:8' 'korro ' \
  '[files] docs sub ; nmatches=2 ; line=<korro >'
add_case "a glob qualifier after the dot runs nothing" 'txt(e,REPLY=ran,)\n:8' 'korro ' \
  '[files] docs sub ; nmatches=2 ; line=<korro >'
run_zsh "$STANDIN_BIN"

# --- zsh's own TAB widgets ------------------------------------------------------------
# zsh's default TAB widget, expand-or-complete, expands the word under the cursor
# before any completion function is called: a $(...) there runs, whatever the
# command, and no script can prevent it. complete-word (`bindkey '^I'
# complete-word`, as the README advises) only completes.
add_command "source $SCRIPT"
add_command "bindkey '^I' expand-or-complete"
# shellcheck disable=SC2016 # text as typed, for the shell under test
{
  # ":" first: zsh runs a bare redirection as `cat`, which would read the terminal.
  add_case "expand-or-complete runs \$(...) for ls" ':4' 'ls $(:>canary)' 'line=<ls $(:>canary)> ; ran=canary'
  add_case "expand-or-complete runs \$(...) for korro" ':4' 'korro $(:>canary)' 'line=<korro $(:>canary)> ; ran=canary'
  add_command "bindkey '^I' complete-word"
  add_case "complete-word runs nothing" ':4' 'korro $(:>canary)' 'line=<korro $(:>canary)>'
}
run_zsh "$STANDIN_BIN"

finish
