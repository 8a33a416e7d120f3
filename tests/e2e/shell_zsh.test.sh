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
  '[] add-member{add-member  -- Add a user to an organization} build{build       -- Re-run build script in existing container} completion{completion  -- Generate the autocompletion script for the specified shell} help{help        -- Help about any command} rebuild{rebuild     -- Full rebuild with fresh container} shell{shell       -- Open an interactive shell in a container} ; nmatches=6 ; line=<korro >'
add_case "real: 're' gives rebuild alone" '' 'korro re' \
  '[] rebuild{rebuild  -- Full rebuild with fresh container} ; nmatches=1 ; line=<korro rebuild >'
add_case "real: completion offers the four shells" '' 'korro completion ' \
  '[] bash{bash        -- Generate the autocompletion script for bash} fish{fish        -- Generate the autocompletion script for fish} powershell{powershell  -- Generate the autocompletion script for powershell} zsh{zsh         -- Generate the autocompletion script for zsh} ; nmatches=4 ; line=<korro completion >'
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
  '[] add-member build completion help rebuild shell ; nmatches=6 ; line=<korro >'
# The place the help text of `completion zsh` names: a file _korro in fpath,
# found by compinit through its #compdef line.
mkdir -p "$WORK/fpath"
cp "$SCRIPT" "$WORK/fpath/_korro"
add_command "unfunction _korro __korro_debug; fpath=($WORK/fpath \$fpath); compinit -u -d $WORK/zcompdump2"
add_case "real: autoloaded from fpath" '' 'korro sh' \
  '[] shell{shell  -- Open an interactive shell in a container} ; nmatches=1 ; line=<korro shell >'
add_case "real: autoloaded from fpath, second TAB" '' 'korro completion f' \
  '[] fish{fish  -- Generate the autocompletion script for fish} ; nmatches=1 ; line=<korro completion fish >'
run_zsh "$REAL_BIN"

check_debug_log 'request: korro __complete deploy *""'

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

finish
