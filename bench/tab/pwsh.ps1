# Times a whole TAB in PowerShell: TabExpansion2 with the cursor at the end of
# the line, as PSReadLine calls it. Run as
# `pwsh -NoProfile -NonInteractive -File bench/tab/pwsh.ps1`; the common
# settings are described in bench/tab/README.md.
$Sides = $env:TAB_SIDES -split "`n"
$BasePath = $env:PATH
$Line = $env:TAB_LINE
$Ticks = [double](getconf CLK_TCK)

function Invoke-Tabs([int]$Count) {
    for ($i = 0; $i -lt $Count; $i++) {
        $null = TabExpansion2 -inputScript $Line -cursorColumn $Line.Length
    }
}

# CPU time of the process and its waited-for children so far, in clock ticks.
function Get-CpuTicks {
    $Stat = [IO.File]::ReadAllText('/proc/self/stat').Split(')')[1].Split(' ')
    # After the name: state is field 1, utime 12, stime 13, cutime 14, cstime 15.
    [double]$Stat[12] + [double]$Stat[13] + [double]$Stat[14] + [double]$Stat[15]
}

$Culture = [Globalization.CultureInfo]::InvariantCulture
for ($Round = 1; $Round -le [int]$env:TAB_ROUNDS; $Round++) {
    $Order = 0..($Sides.Count - 1)
    # Every other round runs the sides in the opposite order.
    if ($Round % 2 -eq 0) {
        [array]::Reverse($Order)
    }
    $Wall = @{}
    $Cpu = @{}
    foreach ($N in $Order) {
        # Loaded here, not in a function: its functions must outlive the call.
        $Script, $Directory = $Sides[$N] -split "`t", 2
        $env:PATH = "$Directory" + [IO.Path]::PathSeparator + $BasePath
        . $Script
        Invoke-Tabs ([int]$env:TAB_WARMUP)
        if ($Round -eq 1) {
            $Offered = (TabExpansion2 -inputScript $Line -cursorColumn $Line.Length).CompletionMatches
            Set-Content -LiteralPath "$($env:TAB_OUT).side$N.offered" -Value @($Offered | ForEach-Object CompletionText)
        }
        $C0 = Get-CpuTicks
        $Clock = [Diagnostics.Stopwatch]::StartNew()
        Invoke-Tabs ([int]$env:TAB_CALLS)
        $Clock.Stop()
        $C1 = Get-CpuTicks
        $Wall[$N] = ($Clock.Elapsed.TotalSeconds / [int]$env:TAB_CALLS).ToString('F9', $Culture)
        $Cpu[$N] = (($C1 - $C0) / $Ticks / [int]$env:TAB_CALLS).ToString('F9', $Culture)
    }
    $Rows = @('command,mean,stddev,median,user,system,min,max')
    foreach ($N in 0..($Sides.Count - 1)) {
        $Rows += "side$N,$($Wall[$N]),0,$($Wall[$N]),$($Cpu[$N]),0,$($Wall[$N]),$($Wall[$N])"
    }
    Set-Content -LiteralPath "$($env:TAB_OUT).$Round.csv" -Value $Rows
}
