# Runs TabExpansion2 for each case and prints "NAME<TAB>" followed by the
# results as <CompletionText|ListItemText|ToolTip|ResultType>.
#
# Usage: pwsh -NoProfile -NonInteractive -File pwsh_driver.ps1 CASES. Each line
# of CASES is NAME<TAB>ANSWER<TAB>LINE: STANDIN_ANSWER is set to ANSWER and
# LINE completed with the cursor at its end. NAME "!" runs LINE as a command
# instead (loading a script, choosing the Tab function of PSReadLine); ANSWER
# "=" prints what LINE, run as a command, gives.
param([string]$Cases)

foreach ($Case in Get-Content -LiteralPath $Cases) {
    $Name, $Answer, $Line = $Case.Split("`t", 3)
    if ($Name -eq '!') {
        Invoke-Expression $Line
        continue
    }
    if ($Answer -eq '=') {
        "$Name`t$(Invoke-Expression $Line)"
        continue
    }
    $env:STANDIN_ANSWER = $Answer
    try {
        $Completion = TabExpansion2 -inputScript $Line -cursorColumn $Line.Length
        $Offered = ($Completion.CompletionMatches | ForEach-Object {
                "<$($_.CompletionText)|$($_.ListItemText)|$($_.ToolTip)|$($_.ResultType)>"
            }) -join ''
    } catch {
        # What PSReadLine does with a completion that fails: nothing.
        $Offered = "refused: $($_.Exception.InnerException.Message)"
    }
    "$Name`t$Offered"
}
