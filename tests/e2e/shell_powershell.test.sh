# PowerShell completion: the generated script dot-sourced into pwsh, each line
# completed with TabExpansion2 under each Tab function of PSReadLine.
# pwsh is the .NET global tool that scripts/install-pwsh.sh installs.
# seconds: 19
PWSH=$(command -v pwsh || printf '%s' "$HOME/.dotnet/tools/pwsh")
source "$TESTS_DIR/shells/lib.sh"
[[ -x $PWSH ]] || {
  echo "not ok - pwsh is not installed (scripts/install-pwsh.sh installs it)"
  exit 1
}

generate_scripts powershell ps1

# pwsh takes seconds to start: one process runs all cases.
run_pwsh() {
  run_cases env PATH="$REAL_BIN:$ORIG_PATH" POWERSHELL_TELEMETRY_OPTOUT=1 POWERSHELL_UPDATECHECK=Off \
    "$PWSH" -NoProfile -NonInteractive -File "$SHELLS_DIR/pwsh_driver.ps1"
}

# A completion result as the driver prints it; a missing tool tip is one blank.
r() { printf '<%s|%s|%s|%s>' "$1" "$2" "${3:- }" "${4:-ParameterValue}"; }
# A listed result of the Complete function, one of several: the value is
# inserted, the list shows it padded with the description in parentheses.
listed() {
  local text=$1
  [[ -n ${2-} ]] && text+="  ($2)"
  r "${1%"${1##*[! ]}"}" "$text" "${2-}"
}
file_results() {
  local name kind
  for name in "$@"; do
    kind=ProviderItem
    [[ -d $FILES/$name ]] && kind=ProviderContainer
    r "./$name" "$name" "$FILES/$name" "$kind"
  done
}
FILE_NAMES=$(file_results a.txt b.md c.log docs sub)

# --- the real korro -------------------------------------------------------------
add_command ". $SCRIPT"
add_case "real: top-level commands with descriptions" '' 'korro ' \
  "$(for row in "${ROOT_DESC[@]}"; do
    listed "$(printf '%-*s' "$ROOT_WIDTH" "${row%%"$TAB"*}")" "${row#*"$TAB"}"
  done)"
add_case "real: 're' gives rebuild alone, with a blank" '' 'korro re' \
  "$(r 'rebuild ' rebuild 'Full rebuild with fresh container')"
add_case "real: completion offers the four shells" '' 'korro completion ' \
  "$(for row in "${SHELL_DESC[@]}"; do
    listed "$(printf '%-*s' "$SHELL_WIDTH" "${row%%"$TAB"*}")" "${row#*"$TAB"}"
  done)"
add_case "real: flags after -" '' 'korro build -' "$(listed '--help' 'help for build')$(listed '-h    ' 'help for build')"
add_case "real: a service command's positional word falls back to files (directive 0)" '' 'korro build ' "$FILE_NAMES"
# A single empty result: PowerShell refuses it, and PSReadLine then inserts nothing.
NOTHING='refused: Cannot process argument because the value of argument "completionText" is null. Change the value of argument "completionText" to a non-null value.'
add_case "real: completion bash offers nothing, not even files (directive 4)" '' 'korro completion bash ' "$NOTHING"
add_command "\$env:BASH_COMP_DEBUG_FILE = '$DEBUG_LOG'"
add_case "real: an unknown command falls back to files" '' 'korro deploy ' "$FILE_NAMES"
add_command "Remove-Item Env:BASH_COMP_DEBUG_FILE"
add_command "Set-PSReadLineKeyHandler -Key Tab -Function MenuComplete"
add_case "real, MenuComplete: values with a blank, descriptions as tool tips" '' 'korro completion ' \
  "$(for row in "${SHELL_DESC[@]}"; do r "${row%%"$TAB"*} " "${row%%"$TAB"*}" "${row#*"$TAB"}"; done)"
add_command "Set-PSReadLineKeyHandler -Key Tab -Function TabCompleteNext"
add_case "real, TabCompleteNext: values without a blank" '' 'korro re' "$(r rebuild rebuild 'Full rebuild with fresh container')"
add_command "Set-PSReadLineKeyHandler -Key Tab -Function Complete"
add_command ". $SCRIPT_NODESC"
add_case "real, --no-descriptions: values alone" '' 'korro ' \
  "$(for name in "${ROOT_NAMES[@]}"; do listed "$(printf '%-*s' "$ROOT_WIDTH" "$name")"; done)"

# --- every directive bit, through the stand-in -----------------------------------
export STANDIN_LOG=$REQUESTS
add_command "\$env:PATH = '$STANDIN_BIN:' + \$env:PATH"
add_command ". $SCRIPT"
add_case "no-space bit" 'build\tdesc\n:2' 'korro b' "$(r build build desc)"
add_case "keep-order bit" 'zeta\nalpha\n:36' 'korro ' "$(listed 'zeta ')$(listed alpha)"
add_case "without keep-order the values are sorted" 'zeta\nalpha\n:4' 'korro ' "$(listed alpha)$(listed 'zeta ')"
add_case "error bit: no results, PowerShell's own file names" 'build\n:1' 'korro b' "$(file_results b.md)"
add_case "file-extension bit: not supported, file names" 'txt\n:8' 'korro ' "$FILE_NAMES"
add_case "directory bit: not supported, file names" ':16' 'korro ' "$FILE_NAMES"
add_case "no match and no-file bit: nothing" 'build\n:4' 'korro x' "$NOTHING"
add_case "no match and directive 0: file names" 'build\n:0' 'korro a' "$(file_results a.txt)"
add_case "no directive line counts as directive 0" 'alpha\nbeta' 'korro b' "$(r 'beta ' beta)"
add_case "a program that writes nothing: file names" '' 'korro ' "$FILE_NAMES"
add_case "flag value after '=': the flag goes back in front" 'one\tFirst\ntwo\n:4' 'korro --level=t' \
  "$(r '--level=two ' two)"
add_case "special characters are escaped when inserted" 'a b$c\tx\n:4' 'korro a' "$(r 'a` b`$c ' 'a b$c' x)"
add_case "wildcard characters in the word match literally" '[abc\n[x\nabc\n:4' 'korro [a' "$(r '[abc ' '[abc')"
add_case "active help is turned off for the request only" '=' '$null -eq $env:KORRO_ACTIVE_HELP' 'True'
# Legacy argument passing drops a bare "": the empty word needs escaped quotes.
add_command "\$PSNativeCommandArgumentPassing = 'Legacy'"
add_case "legacy argument passing still sends the empty word" 'after\n:4' 'korro before ' "$(r 'after ' after)"
add_command "\$PSNativeCommandArgumentPassing = 'Standard'"

add_case "quoting and escapes: the words PowerShell makes of them" 'x\n:4' \
  "korro 'a b' \"a b\" a\` b \"completion\" --flag=value -x:'a b' " "$(r 'x ' x)"
add_case "a quoted word before the current one" 'fish\n:4' 'korro "completion" f' "$(r 'fish ' fish)"
add_case "cursor inside a word: the part before it, later words left out" 'build\n:4' 'korro bu‸ild x' \
  "$(r 'build ' build)"
# The part before the cursor means what it would as a whole word: quotes and
# escapes are taken out, an opening quote may be left open.
# shellcheck disable=SC2016 # PowerShell lines
PREFIXES=(
  "single quotes$TAB'it''s a‸b'$TAB<it's a>"
  "double quotes, escapes$TAB\"a\`\"b \`\$c‸d\"$TAB<a\"b \$c>"
  "a doubled smart quote$TAB'a‘‘b‸c'$TAB<a‘b>"
  "an escaped blank${TAB}a\` b‸c$TAB<a b>"
  "a parameter's quoted argument$TAB-x:'a b‸c'$TAB<-x:a b>"
  "single quote left open$TAB'a b$TAB<a b>"
  "double quote left open$TAB\"a b$TAB<a b>"
)
PREFIX_REQUESTS=()
for prefix in "${PREFIXES[@]}"; do
  IFS=$TAB read -r name line request <<<"$prefix"
  add_case "cursor inside a word: $name" ':4' "korro $line" "$NOTHING"
  PREFIX_REQUESTS+=("request <__complete> $request active-help=0")
done

# The program word as typed reaches the same program.
mkdir -p "$WORK/my dir" "$HOME/bin"
ln -s "$STANDIN_BIN/korro" "$WORK/my dir/korro"
ln -s "$STANDIN_BIN/korro" "$HOME/bin/korro"
add_case "program word: a path with a blank, quoted" 'x\n:4' "& '$WORK/my dir/korro' " "$(r 'x ' x)"
add_case "program word: a path with a blank, escaped" 'x\n:4' "$WORK/my\` dir/korro " "$(r 'x ' x)"
add_case "program word: a path from the home directory" 'x\n:4' '~/bin/korro ' "$(r 'x ' x)"
add_command "Set-Alias k korro"
add_command "Register-ArgumentCompleter -Native -CommandName k -ScriptBlock \${__korroCompleterBlock}"
add_case "program word: an alias" 'x\n:4' 'k ' "$(r 'x ' x)"
# The program starts in PowerShell's location, which is not the process's own
# once it changed: this one answers with its working directory.
mkdir -p "$WORK/cwd-bin" "$WORK/elsewhere"
# shellcheck disable=SC2016 # the program's own text
printf '#!/bin/sh\nprintf "%%s\\n:4\\n" "$(pwd -P)"\n' >"$WORK/cwd-bin/korro"
chmod +x "$WORK/cwd-bin/korro"
add_command "Push-Location '$WORK/elsewhere'"
add_case "the program starts in PowerShell's location" '' "& '$WORK/cwd-bin/korro' " \
  "$(r "$WORK/elsewhere " "$WORK/elsewhere")"
add_command "Pop-Location"

# Evaluated, each of these would create the file "ran". With one of them as
# the program PowerShell asks no completer at all.
for construct in '$(New-Item ran)' '"$(New-Item ran)"' '(New-Item ran)' '@(New-Item ran)' \
  '"a$(New-Item ran)b"' '-x:$(New-Item ran)' 'a,(New-Item ran)'; do
  add_canary_case "$construct in an earlier word" "korro $construct b"
  add_canary_case "$construct in the current word" "korro b ${construct}x"
  add_canary_case "$construct as the program word" "& $construct b"
done
add_canary_case "a word after the cursor" 'korro b‸ $(New-Item ran) x'
# A program path may hold them too, and a ";" besides.
for name in '$(New-Item ran)' '(New-Item ran)' '@(New-Item ran)' ';New-Item ran;'; do
  mkdir -p "$WORK/progs/$name"
  ln -s "$STANDIN_BIN/korro" "$WORK/progs/$name/korro"
  add_canary_case "$name in the program path" "& '$WORK/progs/$name/korro' b"
done

add_command ". $SCRIPT_NODESC"
add_case "--no-descriptions script" 'build\n:4' 'korro b' "$(r 'build ' build)"
run_pwsh

check_debug_log "request: korro __complete 'deploy' ''"
check_requests "\
request <__complete> <b> active-help=0
request <__complete> <> active-help=0
request <__complete> <> active-help=0
request <__complete> <b> active-help=0
request <__complete> <> active-help=0
request <__complete> <> active-help=0
request <__complete> <x> active-help=0
request <__complete> <a> active-help=0
request <__complete> <b> active-help=0
request <__complete> <> active-help=0
request <__complete> <--level=t> active-help=0
request <__complete> <a> active-help=0
request <__complete> <[a> active-help=0
request <__complete> <before> <> active-help=0
request <__complete> <a b> <a b> <a b> <completion> <--flag=value> <-x:a b> <> active-help=0
request <__complete> <completion> <f> active-help=0
request <__complete> <bu> active-help=0
$(printf '%s\n' "${PREFIX_REQUESTS[@]}")
request <__complete> <> active-help=0
request <__complete> <> active-help=0
request <__complete> <> active-help=0
request <__complete> <> active-help=0
request <__complete> <\$(New-Item ran)> <b> active-help=0
request <__complete> <b> <\$(New-Item ran)> <x> active-help=0
request <__complete> <\"\$(New-Item ran)\"> <b> active-help=0
request <__complete> <b> <\"\$(New-Item ran)\"> <x> active-help=0
request <__complete> <(New-Item ran)> <b> active-help=0
request <__complete> <b> <(New-Item ran)> <x> active-help=0
request <__complete> <@(New-Item ran)> <b> active-help=0
request <__complete> <b> <@(New-Item ran)> <x> active-help=0
request <__complete> <\"a\$(New-Item ran)b\"> <b> active-help=0
request <__complete> <b> <\"a\$(New-Item ran)b\"> <x> active-help=0
request <__complete> <-x:\$(New-Item ran)> <b> active-help=0
request <__complete> <b> <-x:\$(New-Item ran)> <x> active-help=0
request <__complete> <a,(New-Item ran)> <b> active-help=0
request <__complete> <b> <a,(New-Item ran)> <x> active-help=0
request <__complete> <b> active-help=0
request <__complete> <b> active-help=0
request <__complete> <b> active-help=0
request <__complete> <b> active-help=0
request <__complete> <b> active-help=0
request <__completeNoDesc> <b> active-help=0"

# --- long words: every step is linear in a word's length --------------------------
# 16,000 pairs of "\a", of backticks and of single quotes, typed in the ways that
# keep them one word; the stand-in offers the word back, so filtering and
# escaping the result run on it too. The times are printed, not checked.
export STANDIN_LOG=$WORK/long-requests.log PWSH_DRIVER_TIMES=$WORK/times
repeat() {
  local blanks
  printf -v blanks '%*s' "$2" ''
  REPLY=${blanks// /"$1"}
}
repeat '\a' 16000
A_PAIRS=$REPLY
repeat '`' 16000
BACKTICKS=$REPLY
repeat '``' 16000
BACKTICK_PAIRS=$REPLY
repeat "'" 16000
QUOTES=$REPLY
repeat "''" 16000
QUOTE_PAIRS=$REPLY
# NAME, the word as typed, the word korro must get, the text PowerShell inserts.
LONG_WORDS=(
  "\\a pairs, bare$TAB$A_PAIRS$TAB$A_PAIRS$TAB$A_PAIRS"
  "\\a pairs, single quotes$TAB'$A_PAIRS'$TAB$A_PAIRS$TAB$A_PAIRS"
  "\\a pairs, double quotes$TAB\"$A_PAIRS\"$TAB$A_PAIRS$TAB$A_PAIRS"
  "backtick pairs, bare$TAB$BACKTICK_PAIRS$TAB$BACKTICKS$TAB$BACKTICK_PAIRS"
  "backtick pairs, double quotes$TAB\"$BACKTICK_PAIRS\"$TAB$BACKTICKS$TAB$BACKTICK_PAIRS"
  "backtick pairs, double quote left open$TAB\"$BACKTICK_PAIRS$TAB$BACKTICKS$TAB$BACKTICK_PAIRS"
  "backtick pairs, cursor inside$TAB\"$BACKTICK_PAIRS‸\" x$TAB$BACKTICKS$TAB$BACKTICK_PAIRS"
  "quote pairs, single quotes$TAB'$QUOTE_PAIRS'$TAB$QUOTES$TAB${QUOTES//\'/\`\'}"
)
add_command "\$env:PATH = '$STANDIN_BIN:' + \$env:PATH"
add_command ". $SCRIPT"
# The first case also pays for loading PSReadLine and PowerShell's first use of
# some paths.
add_case "long words: warm-up" "${A_PAIRS//\\/\\\\}\n:4" "korro $A_PAIRS" "$(r "$A_PAIRS " "$A_PAIRS")"
LONG_REQUESTS=("request <__complete> <$A_PAIRS> active-help=0")
for long in "${LONG_WORDS[@]}"; do
  IFS=$TAB read -r name typed word inserted <<<"$long"
  add_case "long words: $name" "${word//\\/\\\\}\n:4" "korro $typed" "$(r "$inserted " "$word")"
  LONG_REQUESTS+=("request <__complete> <$word> active-help=0")
done
run_pwsh

received=$(<"$STANDIN_LOG")
expected=$(printf '%s\n' "${LONG_REQUESTS[@]}")
check "long words: the requests carry the words" "${#expected} characters, equal" \
  "${#received} characters, $([[ $received == "$expected" ]] && echo equal || echo different)"
while IFS=$TAB read -r name ms; do
  echo "# $name: $ms ms"
done <"$PWSH_DRIVER_TIMES"

# --- the program under its Windows file name ---------------------------------------
mkdir -p "$WORK/exe-bin"
ln -s "$STANDIN_BIN/korro" "$WORK/exe-bin/korro.exe"
add_command "\$env:PATH = '$WORK/exe-bin:' + \$env:PATH"
add_command ". $SCRIPT"
add_case "program word: korro.exe" 'build\n:4' 'korro.exe b' "$(r 'build ' build)"
# A value that must be quoted keeps its quote marks, doubled.
add_case "a quoted value doubles its quote marks" "it's*\\n:4" 'korro.exe i' "$(r "'it''s*' " "it's*")"
add_case "a quoted value doubles a typographic quote mark" 'it’s?\n:4' 'korro.exe i' "$(r "'it’’s?' " 'it’s?')"
add_case "active help sent all the same is no value" '_activeHelp_ \033]0;hint\a\nbuild\n:4' 'korro.exe ' \
  "$(r 'build ' build)"
run_pwsh

finish
