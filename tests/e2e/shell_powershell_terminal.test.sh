# PowerShell completion through a real terminal: pwsh with PSReadLine in tmux,
# TAB bound to Complete, Set-StrictMode -Version Latest on. A series of TABs
# over every directive leaves the session as it found it, and what PSReadLine
# inserts for hostile values is the escaped value, which Enter passes on whole.
# seconds: 24
# shellcheck disable=SC2016,SC1112 # PowerShell text, typographic quotes included
PWSH=$(command -v pwsh || printf '%s' "$HOME/.dotnet/tools/pwsh")
source "$TESTS_DIR/shells/lib.sh"
[[ -x $PWSH ]] || {
  echo "not ok - pwsh is not installed (scripts/install-pwsh.sh installs it)"
  exit 1
}
require_program tmux

generate_scripts powershell ps1

ANSWERS=$WORK/answers
answers_standin "$ANSWERS" "${DIRECTIVE_ANSWERS[@]}" \
  "subst${TAB}\$(New-Item ran)a\n\$(New-Item ran)b\n:4" \
  "blank${TAB}a b1\na b2\n:4" \
  "flag${TAB}one\ntwo\n:4" \
  "typographic${TAB}a‘b c\n:4" \
  "control${TAB}build\tgo \\033]0;renamed\\a here\nbuilt\tturns \\033[31mred\nbu\\033[7mx\n:4" \
  "stop${TAB}--%\n:4" \
  "home${TAB}~/x\n:4" \
  "glob${TAB}*.txt\n:4" \
  "bracket${TAB}[ab].txt\n:4" \
  "env${TAB}KEY=v1\n:4" \
  "quoted${TAB}bash\n:4"
export STANDIN_LOG=$WORK/requests.log

SNAP_BEFORE=$WORK/before.txt
SNAP_AFTER=$WORK/after.txt
RC=$WORK/rc.ps1
cat >"$RC" <<EOF
function prompt { 'PS> ' }
. '$SCRIPT'
Set-PSReadLineKeyHandler -Key Tab -Function Complete
Set-PSReadLineKeyHandler -Chord Ctrl+x -Function RevertLine
Set-PSReadLineOption -PredictionSource None
Set-StrictMode -Version Latest
# A function in korro's place: the script runs it through '&'.
function korro { & '$ANSWERS/korro' @args }
EOF
cat >>"$RC" <<'EOF'
# Writes the session's state to FILE; LASTOK is $? as the line calling it saw it.
function snap([string]$File, [bool]$LastOk) {
    # Set by every line or call, not by a TAB: the line's own first and last
    # token and status ($? is LASTOK), the automatic variables of a call, and
    # the stack trace of the last exception (Error is listed apart).
    $Skip = '$', '^', '?', 'args', 'input', 'MyInvocation', 'PSBoundParameters', 'PSCommandPath',
    'PSScriptRoot', '_', 'PSItem', 'StackTrace', 'Error'
    $Exit = Get-Variable -Name LASTEXITCODE -Scope Global -ErrorAction Ignore
    & {
        "last status: $LastOk"
        "last exit code: $(if ($Exit) { $Exit.Value } else { 'none' })"
        "location: $PWD; stack: $((Get-Location -Stack).ToArray() -join ';')"
        Get-Variable -Scope Global | Where-Object Name -NotIn $Skip | Sort-Object Name | ForEach-Object {
            "variable $($_.Name) = $(($_.Value | Out-String -Width 4096).TrimEnd())"
        }
        Get-ChildItem Env: | Sort-Object Name | ForEach-Object { "environment $($_.Name) = $($_.Value)" }
        Get-ChildItem Function: | Sort-Object Name | ForEach-Object { "function $($_.Name): $($_.Definition)" }
        Get-Alias | Sort-Object Name | ForEach-Object { "alias $($_.Name) = $($_.Definition)" }
        Get-PSReadLineKeyHandler -Bound | ForEach-Object { "key $($_.Key) = $($_.Function)" }
        $global:Error | ForEach-Object { "error: $($_.Exception.Message)" }
    } | Set-Content -LiteralPath $File
}
EOF

# shellcheck disable=SC2034 # read by tmux.sh
TMUX_SOCKET=korro-pwsh-$$
# shellcheck source=SCRIPTDIR/tmux.sh
source "$TESTS_DIR/e2e/tmux.sh"
trap 'T kill-server 2>/dev/null; [[ -n ${KEEP_WORK-} ]] || rm -rf "$WORK"' EXIT
T new-session -d -s t -x 200 -y 50 -c "$FILES" env -i HOME="$HOME" TERM=xterm LC_ALL=C.UTF-8 \
  PATH="$ORIG_PATH" STANDIN_LOG="$STANDIN_LOG" POWERSHELL_TELEMETRY_OPTOUT=1 POWERSHELL_UPDATECHECK=Off \
  "$PWSH" -NoProfile -NoLogo -NoExit -Command ". '$RC'"

clean_prompt() {
  T send-keys -t t C-x C-l
  within 20 screen_is_bare_prompt
}
# enter LINE: types LINE and Enter at a clean prompt and waits for the prompt
# after it.
enter() {
  clean_prompt && enter_line 'PS> ' "$1"
}
screen_is_bare_prompt() { [[ $(screen | sed 's/ *$//' | grep -v '^$') == 'PS>' ]]; }

# A TAB on a korro line for every directive, by the function and by the
# program's path.
tabs() { tab_round C-x korro "& '$ANSWERS/korro'"; }

wait_for '^PS> *$' 60 || check "pwsh starts" "a prompt" "$(screen)"
# A first round loads what PowerShell loads on its first completions.
tabs || check "the first round of TABs reaches the program" ok "$(screen)"
# A location stack to keep, a failed command's status, no errors.
enter "Push-Location .; \$global:Error.Clear(); sh -c 'exit 7'"
enter "snap '$SNAP_BEFORE' \$?; sh -c 'exit 7'"
tabs || check "the second round of TABs reaches the program" ok "$(screen)"
enter "snap '$SNAP_AFTER' \$?"
within 20 test -s "$SNAP_AFTER" || check "the state after the TABs is written" "a file" "$(screen)"
check "the state before the TABs: \$? false, exit code 7, no errors" \
  "last status: False${NL}last exit code: 7" "$(head -n 2 "$SNAP_BEFORE"; grep '^error' "$SNAP_BEFORE")"
# PowerShell refuses the empty result, the script's way to offer nothing,
# not even file names; that refusal is PowerShell's own entry in $Error.
REFUSED='error: Exception calling "CompleteInput" with "3" argument(s): "Cannot process argument because the value of argument "completionText" is null. Change the value of argument "completionText" to a non-null value."'
check "TABs leave the state as it was" "" \
  "$(diff <(grep -v '^error' "$SNAP_BEFORE") <(grep -v '^error' "$SNAP_AFTER") 2>&1)"
check "TABs add no error but PowerShell's refusal of the empty result" "" \
  "$(grep '^error' "$SNAP_AFTER" | grep -vxF "$REFUSED")"

# --- what PSReadLine inserts ----------------------------------------------------
# Several values: their common part is inserted escaped; Enter passes it to
# korro as one word, and nothing in it runs.
: >"$STANDIN_LOG"
# shellcheck disable=SC2034 # read by insert
PROMPT='PS> '
insert "a command substitution in both values" 'korro subst ' 'korro subst `$`(New-Item` ran`)'
insert "a blank in both values" 'korro blank ' 'korro blank a` b'
insert "a flag part with quotes and a ';' in front of both values" \
  "korro flag \"--x'; New-Item ran; '=" "korro flag --x\`'\`;\` New-Item\` ran\`;\` \`'="
insert "a typographic quote in the one value" 'korro typographic ' 'korro typographic a`‘b` c '
check "Enter passed each inserted text to korro as one word" "\
request <subst> <\$(New-Item ran)> active-help=unset
request <blank> <a b> active-help=unset
request <flag> <--x'; New-Item ran; '=> active-help=unset
request <typographic> <a‘b c> active-help=unset" "$(grep -v '<__complete>' "$STANDIN_LOG")"
check "nothing in the values ran" "" "$(cd "$FILES" && ls ran 2>/dev/null)"

# Words PowerShell reads more into than a backtick can stop, inserted as quoted
# strings: a leading "~" (the home folder), a wildcard pattern (the file names
# it matches: a.txt here) and "--%" (its stop-parsing token, which makes the
# rest of the line one verbatim text). korro is run by its path here, since a
# function's @args would expand the first two again.
: >"$STANDIN_LOG"
DIRECT="& '$ANSWERS/korro'"
insert "a leading '~' is quoted" "$DIRECT home " "$DIRECT home '~/x' "
insert "a wildcard pattern is quoted" "$DIRECT glob " "$DIRECT glob '*.txt' "
insert "a bracket pattern is quoted" "$DIRECT bracket " "$DIRECT bracket '[ab].txt' "
insert "'--%' is quoted" "$DIRECT stop " "$DIRECT stop '--%' "
# And words that need nothing of the kind: of --flag=value the flag part ends
# at the first "=", and a word typed with an opening quote is completed.
insert "the flag part ends at the first '='" "$DIRECT env --env=KEY=" "$DIRECT env --env=KEY=v1 "
insert "a word with an opening quote" "$DIRECT quoted 'ba" "$DIRECT quoted bash "
# PowerShell passes no argument whose value is "--%" to a native program,
# however it is quoted; it is left out rather than turned into an empty one.
check "Enter passed the inserted words to korro as typed" "\
request <home> <~/x> active-help=unset
request <glob> <*.txt> active-help=unset
request <bracket> <[ab].txt> active-help=unset
request <stop> active-help=unset
request <env> <--env=KEY=v1> active-help=unset
request <quoted> <bash> active-help=unset" "$(grep -v '<__complete>' "$STANDIN_LOG")"

# --- what reaches the terminal ---------------------------------------------------
# Control characters of an answer are shown in caret notation, in the list of
# Complete and in the tool tip of MenuComplete, never sent: the title sequence
# would rename the pane, the colour ones turn the text red or inverse.
title() { T display-message -p -t t '#{pane_title}'; }
TITLE=$(title)
screen_has() { screen | grep -qF -- "$1"; }
# shown NAME KEYS TEXT: at a clean prompt, types "korro control bu" and KEYS;
# the screen must come to show TEXT, and the pane keep its title.
shown() {
  clean_prompt || { check "$1" "a clean prompt" "$(screen)"; return 1; }
  T send-keys -t t -l 'korro control bu'
  T send-keys -t t "${@:2:$#-2}"
  within 20 screen_has "${*: -1}" || true
  check "$1" "${*: -1}, title $TITLE" "$(screen_has "${*: -1}" && echo "${*: -1}"), title $(title)"
}
shown "Complete lists descriptions with control characters shown" Tab Tab \
  'build     (go ^[]0;renamed^G here)  built     (turns ^[[31mred)'
shown "Complete lists a name with control characters shown" Tab Tab 'bu^[[7mx '
enter "Set-PSReadLineKeyHandler -Key Tab -Function MenuComplete"
shown "MenuComplete shows a tool tip with control characters shown" Tab Tab 'go ^[]0;renamed^G here'
shown "MenuComplete shows the next tool tip so too" Tab Tab Tab 'turns ^[[31mred'

finish
