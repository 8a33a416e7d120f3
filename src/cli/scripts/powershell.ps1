# powershell completion for PROGFIELD -*- shell-script -*-
#
# Every TAB on a PROGNAME command line runs "PROGNAME REQCMD <words>". The program
# answers with one candidate per line ("value<TAB>description") and a last line
# ":<directive>"; this script only presents that answer to PowerShell.

function __PROGIDENT_debug {
    if ($env:BASH_COMP_DEBUG_FILE) {
        "$args" | Out-File -Append -FilePath "$env:BASH_COMP_DEBUG_FILE"
    }
}

# What a word of the command line means to the program, found without running
# anything: a constant string gives its value, a parameter with an argument its
# name and that argument's meaning; every other element (sub-expression,
# variable, expandable string, ...) gives its text as typed.
function __PROGIDENT_wordValue($Element) {
    if ($Element -is [System.Management.Automation.Language.StringConstantExpressionAst]) {
        return $Element.Value
    }
    if ($Element -is [System.Management.Automation.Language.CommandParameterAst] -and $Element.Argument) {
        return "-$($Element.ParameterName):" + (__PROGIDENT_wordValue $Element.Argument)
    }
    $Element.Extent.Text
}

# The words of the command up to the cursor, the program first, taken from the
# parsed command line: nothing in it is evaluated, so a TAB never runs code from
# the line. A word under the cursor counts as typed up to the cursor; a cursor
# after a blank adds an empty word.
function __PROGIDENT_requestWords($CommandAst, $CursorPosition) {
    $Elements = @($CommandAst.CommandElements | Where-Object { $_.Extent.StartOffset -lt $CursorPosition })
    if ($Elements.Count -eq 0) {
        return
    }
    [string[]]$Words = @($Elements | ForEach-Object { __PROGIDENT_wordValue $_ })
    $Last = $Elements[-1].Extent
    if ($Last.EndOffset -gt $CursorPosition) {
        $Words[-1] = $Last.Text.Substring(0, $CursorPosition - $Last.StartOffset)
    }
    if ($Words.Count -eq 1 -or $Last.EndOffset -lt $CursorPosition) {
        $Words += ''
    }
    $Words
}

filter __PROGIDENT_escapeStringWithSpecialChars {
    $_ -replace '\s|#|@|\$|;|,|''|\{|\}|\(|\)|"|`|\||<|>|&', '`$&'
}

[scriptblock]${__PROGIDENTCompleterBlock} = {
    param(
        $WordToComplete,
        $CommandAst,
        $CursorPosition
    )

    $DirError = 1
    $DirNoSpace = 2
    $DirNoFile = 4
    $DirFilterExt = 8
    $DirFilterDirs = 16
    $DirKeepOrder = 32

    __PROGIDENT_debug "--- completing: <$($CommandAst.Extent.Text)> cursor $CursorPosition"
    $Words = @(__PROGIDENT_requestWords $CommandAst $CursorPosition)
    if ($Words.Count -lt 2) {
        return
    }
    $Program = $Words[0]
    [string[]]$Arguments = @($Words | Select-Object -Skip 1)
    $Word = $Arguments[-1]

    # Of --flag=value the program completes the value; the results get the flag
    # part back in front.
    $FlagPrefix = ''
    if ($Word -like '--*=*') {
        $Flag, $Word = $Word.Split('=', 2)
        $FlagPrefix = "$Flag="
    } elseif ($Word -eq '') {
        # Older argument passing drops an empty argument unless it is quoted.
        if ($PSVersionTable.PSVersion -lt [version]'7.2.0' -or
            ($PSVersionTable.PSVersion -lt [version]'7.3.0' -and
                -not [ExperimentalFeature]::IsEnabled('PSNativeCommandArgumentPassing')) -or
            $PSNativeCommandArgumentPassing -eq 'Legacy') {
            $Arguments[-1] = '""'
        }
    }
    __PROGIDENT_debug "request: $Program REQCMD $(($Arguments | ForEach-Object { "'$($_ -replace "'", "''")'" }) -join ' ')"

    # PowerShell cannot show active help: tell the program to leave it out.
    $SavedActiveHelp = $env:ACTIVEHELPVAR
    $env:ACTIVEHELPVAR = 0
    try {
        [string[]]$Answer = @(& $Program REQCMD @Arguments 2>$null)
    } catch {
        [string[]]$Answer = @()
    } finally {
        $env:ACTIVEHELPVAR = $SavedActiveHelp
    }

    $Directive = 0
    if ($Answer.Count -gt 0 -and $Answer[-1] -match '^:([0-9]+)$') {
        $Directive = [int]$Matches[1]
        $Answer = @($Answer | Select-Object -SkipLast 1)
    }
    __PROGIDENT_debug "directive: $Directive, $($Answer.Count) line(s)"

    if ($Directive -band $DirError) {
        __PROGIDENT_debug 'the program reported an error: no completions'
        return
    }
    # Completing files by extension or directories only is not supported here.
    if ($Directive -band ($DirFilterExt -bor $DirFilterDirs)) {
        return
    }

    $Pattern = [WildcardPattern]::Escape($Word) + '*'
    [array]$Values = $Answer | Where-Object { $_ -ne '' } | ForEach-Object {
        $Name, $Description = $_.Split("`t", 2)
        if (-not $Description) { $Description = ' ' }
        [pscustomobject]@{ Name = $Name; Description = $Description }
    } | Where-Object { $_.Name -like $Pattern }

    if (-not ($Directive -band $DirKeepOrder)) {
        [array]$Values = $Values | Sort-Object -Property Name
    }
    if ($Values.Count -eq 0) {
        if ($Directive -band $DirNoFile) {
            # A single empty result keeps PowerShell from completing paths.
            ''
        }
        return
    }

    $Space = ' '
    if ($Directive -band $DirNoSpace) { $Space = '' }
    $Longest = ($Values | ForEach-Object { $_.Name.Length } | Measure-Object -Maximum).Maximum
    $TabFunction = (Get-PSReadLineKeyHandler -ErrorAction SilentlyContinue |
            Where-Object { $_.Key -eq 'Tab' } | Select-Object -First 1).Function
    $FullLanguage = $ExecutionContext.SessionState.LanguageMode -eq 'FullLanguage'

    foreach ($Value in $Values) {
        $Escaped = $FlagPrefix + ($Value.Name | __PROGIDENT_escapeStringWithSpecialChars)
        $ListText = $Value.Name
        switch ($TabFunction) {
            'Complete' {
                # Listed like bash: "name  (description)", names padded to one width.
                if ($Values.Count -eq 1) {
                    $Text = $Escaped + $Space
                } else {
                    $ListText = $Value.Name.PadRight($Longest)
                    if ($Value.Description -ne ' ') {
                        $ListText += "  ($($Value.Description))"
                    }
                    $Text = $FlagPrefix + $ListText
                }
            }
            'MenuComplete' {
                $Text = $Escaped + $Space
            }
            default {
                # TabCompleteNext cycles through the values in place.
                $Text = $Escaped
            }
        }
        if ($FullLanguage) {
            [System.Management.Automation.CompletionResult]::new(
                $Text, $ListText, 'ParameterValue', $Value.Description)
        } else {
            $Text
        }
    }
}

Register-ArgumentCompleter -Native -CommandName 'PROGNAME' -ScriptBlock ${__PROGIDENTCompleterBlock}
