# zsh completion in an interactive zsh with compinit, driven through zsh/zpty:
# what each TAB offered (matches, their descriptions, the compadd options that
# matter) and the line after it.
source "$TESTS_DIR/shells/lib.sh"
require_program zsh

SCRIPT=$WORK/korro.zsh
SCRIPT_NODESC=$WORK/korro-nodesc.zsh
generate_script "$SCRIPT" zsh
generate_script "$SCRIPT_NODESC" zsh --no-descriptions
DEBUG_LOG=$WORK/debug.log
REQUESTS=$WORK/requests.log
CASES=$WORK/zsh-cases

: >"$CASES"
# zcase NAME ANSWER LINE EXPECTED
zcase() {
  printf '%s\t%s\t%s\n' "$1" "$2" "$3" >>"$CASES"
  expect "$1" "$4"
}
# zcommand LINE: runs LINE in the shell before the next case.
zcommand() { printf '!\t\t%s\n' "$1" >>"$CASES"; }

run_zsh() {
  (cd "$FILES" && PATH=$1:$ORIG_PATH WORK=$WORK SHELLS_DIR=$SHELLS_DIR \
    timeout 120 zsh -f "$SHELLS_DIR/zsh_driver.zsh" "$CASES") >"$WORK/results"
  compare_results <"$WORK/results"
  : >"$CASES"
}

FILE_NAMES='[files] a.txt b.md c.log docs sub'

# --- the real korro -------------------------------------------------------------
zcommand "source $SCRIPT"
zcase "real: top-level commands with descriptions" '' 'korro ' \
  '[] add-member{add-member  -- Add a user to an organization} build{build       -- Re-run build script in existing container} completion{completion  -- Generate the autocompletion script for the specified shell} help{help        -- Help about any command} rebuild{rebuild     -- Full rebuild with fresh container} shell{shell       -- Open an interactive shell in a container} ; nmatches=6 ; line=<korro >'
zcase "real: 're' gives rebuild alone" '' 'korro re' \
  '[] rebuild{rebuild  -- Full rebuild with fresh container} ; nmatches=1 ; line=<korro rebuild >'
zcase "real: completion offers the four shells" '' 'korro completion ' \
  '[] bash{bash        -- Generate the autocompletion script for bash} fish{fish        -- Generate the autocompletion script for fish} powershell{powershell  -- Generate the autocompletion script for powershell} zsh{zsh         -- Generate the autocompletion script for zsh} ; nmatches=4 ; line=<korro completion >'
# _describe shows flags that share a description on one line.
zcase "real: flags after -" '' 'korro build -' \
  '[unsorted] --help ; [unsorted] -h ; nmatches=4 ; line=<korro build ->'
zcase "real: a service command's positional word falls back to files (directive 0)" '' 'korro build ' \
  "$FILE_NAMES ; nmatches=5 ; line=<korro build >"
zcase "real: completion bash offers nothing, not even files (directive 4)" '' 'korro completion bash ' \
  ' ; nmatches=0 ; line=<korro completion bash >'
zcommand "export BASH_COMP_DEBUG_FILE=$DEBUG_LOG"
zcase "real: an unknown command falls back to files" '' 'korro deploy ' \
  "$FILE_NAMES ; nmatches=5 ; line=<korro deploy >"
zcommand "unset BASH_COMP_DEBUG_FILE"
zcommand "source $SCRIPT_NODESC"
zcase "real, --no-descriptions: values alone" '' 'korro ' \
  '[] add-member build completion help rebuild shell ; nmatches=6 ; line=<korro >'
# The place the help text of `completion zsh` names: a file _korro in fpath,
# found by compinit through its #compdef line.
mkdir -p "$WORK/fpath"
cp "$SCRIPT" "$WORK/fpath/_korro"
zcommand "unfunction _korro __korro_debug; fpath=($WORK/fpath \$fpath); compinit -u -d $WORK/zcompdump2"
zcase "real: autoloaded from fpath" '' 'korro sh' \
  '[] shell{shell  -- Open an interactive shell in a container} ; nmatches=1 ; line=<korro shell >'
zcase "real: autoloaded from fpath, second TAB" '' 'korro completion f' \
  '[] fish{fish  -- Generate the autocompletion script for fish} ; nmatches=1 ; line=<korro completion fish >'
run_zsh "$REAL_BIN"

debug=$(<"$DEBUG_LOG")
check "debug file: the script logs its steps" yes "$([[ $debug == *'request: korro __complete deploy '*'""'* ]] && echo yes)"
check "debug file: the program adds its error line" yes \
  "$([[ $debug == *'[Debug] [Error] unable to find a command for arguments: [deploy]'* ]] && echo yes)"

# --- every directive bit, through the stand-in -----------------------------------
export STANDIN_LOG=$REQUESTS
zcommand "source $SCRIPT"
zcase "no-space bit" 'build\tdesc\n:2' 'korro b' "[S=''] build{build  -- desc} ; nmatches=1 ; line=<korro build>"
zcase "keep-order bit" 'zeta\nalpha\nmid\n:36' 'korro ' '[unsorted] zeta alpha mid ; nmatches=3 ; line=<korro >'
zcase "error bit: nothing at all" 'build\n:1' 'korro b' ' ; nmatches=0 ; line=<korro b>'
zcase "file-extension bit: one pattern per extension, directories too" 'txt\n*.md\n:8' 'korro ' \
  '[files] a.txt ; [files] b.md ; [files] docs sub ; nmatches=4 ; line=<korro >'
zcase "directory bit" ':16' 'korro ' '[files] docs sub ; [files] docs sub ; nmatches=2 ; line=<korro >'
zcase "directory bit with a directory to look in" 'sub\n:16' 'korro ' \
  '[files] inner ; [files] inner ; nmatches=1 ; line=<korro inner/>'
zcase "a value with ':' reaches _describe escaped, with its description" 'host:port\tDesc\nhost:path\n:4' 'korro host:p' \
  '[] host:port{host:port  -- Desc} ; [] host:path ; nmatches=2 ; line=<korro host:p>'
zcase "a single value with ':' is inserted whole" 'host:port\tDesc\n:4' 'korro h' \
  '[] host:port{host:port  -- Desc} ; nmatches=1 ; line=<korro host:port >'
zcase "flag value after '=': the flag is the prefix" 'one\ntwo\n:4' 'korro --level=' \
  "[P='--level='] one two ; nmatches=2 ; line=<korro --level=>"
zcase "flag value after '=': inserted behind the flag" 'one\ntwo\n:4' 'korro --level=t' \
  "[P='--level='] two ; nmatches=1 ; line=<korro --level=two >"
zcase "active help becomes messages" '_activeHelp_ Pick a target\n_activeHelp_ \nbuild\n:4' 'korro ' \
  'message{Pick a target} ; message{--} ; [] build ; nmatches=1 ; line=<korro build >'
zcase "active help alone: no -- message" '_activeHelp_ Nothing to pick\n:4' 'korro ' \
  'message{Nothing to pick} ; nmatches=0 ; line=<korro >'
zcase "no match and no-file bit: nothing" 'build\n:4' 'korro x' ' ; nmatches=0 ; line=<korro x>'
zcase "no match and directive 0: file names" 'build\n:0' 'korro ' \
  '[] build ; nmatches=1 ; line=<korro build >'
zcase "no match and directive 0: file names for another word" 'build\n:0' 'korro a' \
  '[files] a.txt ; nmatches=1 ; line=<korro a.txt >'
zcase "no directive line counts as directive 0" 'alpha\nbeta' 'korro b' \
  "[] beta ; nmatches=1 ; line=<korro beta >"
zcase "a program that writes nothing: file names" '' 'korro ' "$FILE_NAMES ; nmatches=5 ; line=<korro >"
zcommand "source $SCRIPT_NODESC"
zcase "--no-descriptions script" 'build\n:0' 'korro b' '[] build ; nmatches=1 ; line=<korro build >'
run_zsh "$STANDIN_BIN"

check "the requests the program received" "\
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
request <__completeNoDesc> <b> active-help=unset" "$(<"$REQUESTS")"

finish
