# Runs TabExpansion2 for each case and prints "NAME<TAB>" followed by the
# results as <CompletionText|ListItemText|ToolTip|ResultType>.
#
# Usage: pwsh -NoProfile -NonInteractive -File pwsh_driver.ps1 CASES. Each line
# of CASES is NAME<TAB>ANSWER<TAB>LINE: STANDIN_ANSWER is set to ANSWER and
# LINE completed with the cursor at its end, or where LINE holds the mark "‸"
# (which is taken out). NAME "!" runs LINE as a command
# instead (loading a script, choosing the Tab function of PSReadLine); ANSWER
# "=" prints what LINE, run as a command, gives; ANSWER "ran?" completes LINE
# with no answer from the stand-in and prints "ran" if that created the file
# "ran" in the current directory (removing it), "nothing ran" otherwise. With
# $env:PWSH_DRIVER_TIMES set, each completed case also appends "NAME<TAB>MS"
# (the milliseconds TabExpansion2 took) to that file.
param([string]$Cases)

function Complete-Line([string]$Line) {
    $Cursor = $Line.IndexOf('‸')
    if ($Cursor -lt 0) {
        $Cursor = $Line.Length
    }
    $Line = $Line.Remove($Cursor, [int]($Cursor -lt $Line.Length))
    try {
        $Completion = TabExpansion2 -inputScript $Line -cursorColumn $Cursor
        ($Completion.CompletionMatches | ForEach-Object {
            "<$($_.CompletionText)|$($_.ListItemText)|$($_.ToolTip)|$($_.ResultType)>"
        }) -join ''
    } catch {
        # What PSReadLine does with a completion that fails: nothing.
        "refused: $($_.Exception.InnerException.Message)"
    }
}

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
    if ($Answer -eq 'ran?') {
        $env:STANDIN_ANSWER = ''
        $null = Complete-Line $Line
        if (Test-Path -LiteralPath ran) {
            Remove-Item -LiteralPath ran
            "$Name`tran"
        } else {
            "$Name`tnothing ran"
        }
        continue
    }
    $env:STANDIN_ANSWER = $Answer
    $Clock = [System.Diagnostics.Stopwatch]::StartNew()
    $Result = Complete-Line $Line
    if ($env:PWSH_DRIVER_TIMES) {
        "$Name`t$($Clock.ElapsedMilliseconds)" | Out-File -Append -LiteralPath $env:PWSH_DRIVER_TIMES
    }
    "$Name`t$Result"
}
