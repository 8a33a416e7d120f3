# Differential driver: for words as typed in PowerShell, the arguments
# PowerShell itself passes to a native program against the request the
# completion script sends on TAB.
#
# Usage: pwsh -NoProfile -NonInteractive -File pwsh_diff_driver.ps1 SCRIPT CASES
# SCRIPT is the completion script; CASES holds NUL-ended pairs ID, TYPED (a
# word as typed on the line). "korro" must be the stand-in logging to
# $env:STANDIN_LOG and "argv" a program writing its arguments, NUL-ended, to
# $env:ARGV_OUT.
#
# Each check runs "argv ARGUMENTS" and completes "korro ARGUMENTS" with the
# cursor at the end: the stand-in must have logged the request for what argv
# got. Every word is checked as an earlier word ("T x") and as the current one
# ("T"); earlier words are first checked in batches ("T1 ... Tn x"), and only a
# batch that differs word by word. Prints one line per difference,
# ID<TAB>POSITION<TAB>EXPECTED<TAB>RECEIVED (POSITION "earlier" or "current";
# the requests backslash-escaped), then "checked N words, M completions in S s".
param([string]$Script, [string]$Cases, [int]$Batch = 25)

# What PowerShell passes by default on Linux is the reference.
if ($PSNativeCommandArgumentPassing -ne 'Standard') {
    throw "native argument passing is $PSNativeCommandArgumentPassing, not Standard"
}
. $Script
$env:STANDIN_ANSWER = ':4'
$Clock = [System.Diagnostics.Stopwatch]::StartNew()
$Completions = 0

function Escape([string]$Text) {
    $Text.Replace('\', '\\').Replace("`t", '\t').Replace("`n", '\n').Replace("`r", '\r')
}

# The arguments PowerShell passes when it runs LINE.
function Run-Line([string]$Line) {
    [System.IO.File]::WriteAllText($env:ARGV_OUT, '')
    & ([scriptblock]::Create($Line))
    $Out = [System.IO.File]::ReadAllText($env:ARGV_OUT)
    $Passed = [System.Collections.Generic.List[string]]::new()
    if ($Out.Length -gt 0) {
        $Passed.AddRange($Out.Substring(0, $Out.Length - 1).Split([char]0))
    }
    , $Passed
}

# The request the stand-in logged for a TAB at the end of LINE.
function Complete-Line([string]$Line) {
    [System.IO.File]::WriteAllText($env:STANDIN_LOG, '')
    try {
        $null = TabExpansion2 -inputScript $Line -cursorColumn $Line.Length
    } catch {
        # An empty result: PowerShell refuses it, and nothing is inserted.
    }
    $script:Completions++
    [System.IO.File]::ReadAllText($env:STANDIN_LOG)
}

function Request($Words) {
    $Text = [System.Text.StringBuilder]::new('request <__complete>')
    foreach ($Word in $Words) {
        $null = $Text.Append(" <$Word>")
    }
    $Text.Append(" active-help=0`n").ToString()
}

# Reports a difference between "argv ARGUMENTS" run and "korro ARGUMENTS" completed.
function Compare-Line($Id, $Position, [string]$Arguments) {
    $Expected = Request (Run-Line "argv $Arguments")
    $Received = Complete-Line "korro $Arguments"
    if ($Received -cne $Expected) {
        "$Id`t$Position`t$(Escape $Expected)`t$(Escape $Received)"
    }
}

$Fields = [System.IO.File]::ReadAllText($Cases).Split([char]0)
$Ids = [System.Collections.Generic.List[string]]::new()
$Typed = [System.Collections.Generic.List[string]]::new()
for ($i = 0; $i + 1 -lt $Fields.Count; $i += 2) {
    $Ids.Add($Fields[$i])
    $Typed.Add($Fields[$i + 1])
}
$Checked = 0
for ($First = 0; $First -lt $Ids.Count; $First += $Batch) {
    $Last = [Math]::Min($First + $Batch, $Ids.Count) - 1
    $Line = $Typed[$First..$Last] -join ' '
    if ((Complete-Line "korro $Line x") -cne (Request (Run-Line "argv $Line x"))) {
        foreach ($i in $First..$Last) {
            Compare-Line $Ids[$i] earlier "$($Typed[$i]) x"
        }
    }
    foreach ($i in $First..$Last) {
        Compare-Line $Ids[$i] current $Typed[$i]
    }
    $Checked += $Last - $First + 1
}
'checked {0} words, {1} completions in {2:N1} s' -f $Checked, $Completions, $Clock.Elapsed.TotalSeconds
