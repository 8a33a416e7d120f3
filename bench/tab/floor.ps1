# The floor completer of PowerShell: a native completer that runs a static
# program printing the answer (bench/floor/answer.c, on PATH as floor_answer)
# and offers the first field of each candidate line that starts with the word.
# A directive of 0 offers nothing, so that PowerShell completes file names.
Register-ArgumentCompleter -Native -CommandName korro -ScriptBlock {
    param($WordToComplete, $CommandAst, $CursorPosition)
    $Lines = @(floor_answer)
    if ($Lines[-1] -eq ':0') {
        return
    }
    foreach ($Line in $Lines[0..($Lines.Count - 2)]) {
        $Value = $Line.Split("`t", 2)[0]
        if ($Value.StartsWith($WordToComplete)) {
            [System.Management.Automation.CompletionResult]::new($Value)
        }
    }
}
