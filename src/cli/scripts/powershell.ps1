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

# What the part of a word before the cursor means: the line up to the cursor
# parsed again (parsed, not run), so an opening quote or an escape in it counts
# as in a whole word. Where that cannot be done, the part as typed.
function __PROGIDENT_prefixValue($CommandAst, $Element, $CursorPosition) {
    $Start = $Element.Extent.StartOffset
    $Typed = $Element.Extent.Text.Substring(0, $CursorPosition - $Start)
    if ($ExecutionContext.SessionState.LanguageMode -ne 'FullLanguage') {
        return $Typed
    }
    $Tokens = $Errors = $null
    $Before = [System.Management.Automation.Language.Parser]::ParseInput(
        $CommandAst.Extent.StartScriptPosition.GetFullScript().Substring(0, $CursorPosition),
        [ref]$Tokens, [ref]$Errors)
    $Prefix = $Before.Find({
            param($Ast)
            $Ast.Extent.StartOffset -eq $Start -and $Ast.Extent.EndOffset -eq $CursorPosition -and
            $Ast.Parent -is [System.Management.Automation.Language.CommandAst]
        }, $true)
    if ($Prefix) {
        return __PROGIDENT_wordValue $Prefix
    }
    $Typed
}

# The words of the command up to the cursor, the program first, taken from the
# parsed command line: nothing in it is evaluated, so a TAB never runs code from
# the line. A word under the cursor counts as typed up to the cursor; a cursor
# after a blank adds an empty word.
function __PROGIDENT_requestWords($CommandAst, $CursorPosition) {
    # Elements come in the order of the line: the first one at or after the
    # cursor ends the request.
    $Last = $null
    [string[]]$Words = foreach ($Element in $CommandAst.CommandElements) {
        if ($Element.Extent.StartOffset -ge $CursorPosition) {
            break
        }
        $Last = $Element
        # Most words are constant strings: their value without a call.
        if ($Element -is [System.Management.Automation.Language.StringConstantExpressionAst]) {
            $Element.Value
        } else {
            __PROGIDENT_wordValue $Element
        }
    }
    if ($null -eq $Last) {
        return
    }
    if ($Last.Extent.EndOffset -gt $CursorPosition) {
        $Words[-1] = __PROGIDENT_prefixValue $CommandAst $Last $CursorPosition
    }
    if ($Words.Count -eq 1 -or $Last.Extent.EndOffset -lt $CursorPosition) {
        $Words += ''
    }
    $Words
}

# Runs the program with the request as an argument vector, active help turned
# off (PowerShell cannot show it). PowerShell would expand wildcards and "~" in
# every argument of a native command that is not a quoted string on the line,
# splatted ones included, so '*' typed in quotes would reach the program as
# file names: an application is started directly. A function or script in the
# program's place, a batch file (whose arguments cmd.exe would read again) or
# a session that cannot start one this way is left to PowerShell.
function __PROGIDENT_request([string]$Program, [string[]]$Arguments) {
    $Command = $null
    if ($ExecutionContext.SessionState.LanguageMode -eq 'FullLanguage' -and
        [System.Diagnostics.ProcessStartInfo].GetProperty('ArgumentList')) {
        $Command = $ExecutionContext.InvokeCommand.GetCommand($Program, 'All')
        while ($Command -is [System.Management.Automation.AliasInfo]) {
            $Command = $Command.ResolvedCommand
        }
    }
    if ($Command -isnot [System.Management.Automation.ApplicationInfo] -or
        $Command.Extension -in '.bat', '.cmd') {
        if ($Arguments[-1] -eq '' -and ($PSVersionTable.PSVersion -lt [version]'7.2.0' -or
                ($PSVersionTable.PSVersion -lt [version]'7.3.0' -and
                -not [ExperimentalFeature]::IsEnabled('PSNativeCommandArgumentPassing')) -or
                $PSNativeCommandArgumentPassing -eq 'Legacy')) {
            # Older argument passing drops an empty argument unless it is quoted.
            $Arguments = @($Arguments | Select-Object -SkipLast 1) + '""'
        }
        # What it runs sets the session's exit code, which a TAB must leave
        # as it was; the environment is the session's, set for the request only.
        $ExitCode = Get-Variable -Name LASTEXITCODE -Scope Global -ErrorAction Ignore
        $HadExitCode = $null -ne $ExitCode
        if ($HadExitCode) {
            $ExitCode = $ExitCode.Value
        }
        $SavedActiveHelp = $env:ACTIVEHELPVAR
        $env:ACTIVEHELPVAR = 0
        try {
            return & $Program REQCMD @Arguments 2>$null
        } finally {
            $env:ACTIVEHELPVAR = $SavedActiveHelp
            if ($HadExitCode) {
                $global:LASTEXITCODE = $ExitCode
            } else {
                Remove-Variable -Name LASTEXITCODE -Scope Global -ErrorAction Ignore
            }
        }
    }
    $Start = [System.Diagnostics.ProcessStartInfo]::new($Command.Path)
    $Start.ArgumentList.Add('REQCMD')
    foreach ($Argument in $Arguments) {
        $Start.ArgumentList.Add($Argument)
    }
    $Start.Environment['ACTIVEHELPVAR'] = '0'
    # Where PowerShell would start it: its own location, not the process's.
    $Start.WorkingDirectory = $ExecutionContext.SessionState.Path.CurrentFileSystemLocation.ProviderPath
    $Start.UseShellExecute = $false
    $Start.RedirectStandardInput = $true
    $Start.RedirectStandardOutput = $true
    $Start.RedirectStandardError = $true
    $Start.StandardOutputEncoding = [System.Text.UTF8Encoding]::new($false)
    # The answer is whole at the end of the output: its exit is not waited
    # for, which would add the time .NET takes to notice it; .NET reaps it.
    $Child = [System.Diagnostics.Process]::Start($Start)
    try {
        $Child.StandardInput.Close()
        $null = $Child.StandardError.ReadToEndAsync()
        $Output = $Child.StandardOutput.ReadToEnd()
    } finally {
        $Child.Dispose()
    }
    if ($Output) {
        $Output -replace '\r?\n\z' -split '\r?\n'
    }
}

# Text as a list or a tool tip shows it: control characters in caret notation,
# as "cat -v" writes them ("^[", "^?", "M-^[" for U+009B), so that an answer
# cannot drive the terminal.
function __PROGIDENT_visible([string]$Text) {
    $Text -replace '\p{Cc}', {
        $Code = [int][char]$_.Value
        $Meta = ''
        if ($Code -ge 0x80) {
            $Meta = 'M-'
            $Code -= 0x80
        }
        if ($Code -eq 0x7F) { "$Meta^?" } else { "$Meta^" + [char]($Code + 0x40) }
    }
}

# VALUE as a single-quoted string, which PowerShell reads as written, for the
# values a backtick cannot keep as they are: a bare word that starts with "~"
# is read as the home folder, one that is a wildcard pattern as the file names
# it matches, and "--%", escaped or not, as the stop-parsing token.
function __PROGIDENT_quoted([string]$Value) {
    "'" + ($Value -replace "['\u2018-\u201B]", '$&$&') + "'"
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
    # A backtick goes before every character that would end the word or give
    # it another meaning, the typographic quotes (U+2018 to U+201E) included.
    $SpecialCharacters = '\s|#|@|\$|;|,|''|\{|\}|\(|\)|"|`|\||<|>|&|[\u2018-\u201E]'

    $Debugging = [bool]$env:BASH_COMP_DEBUG_FILE
    if ($Debugging) {
        __PROGIDENT_debug "--- completing: <$($CommandAst.Extent.Text)> cursor $CursorPosition"
    }
    [string[]]$Words = @(__PROGIDENT_requestWords $CommandAst $CursorPosition)
    if ($Words.Count -lt 2) {
        return
    }
    $Program = $Words[0]
    $Arguments = $Words[1..($Words.Count - 1)]
    $Word = $Arguments[-1]

    # Of --flag=value the program completes the value; the results get the flag
    # part back in front.
    $FlagPrefix = ''
    if ($Word -like '--*=*') {
        $Flag, $Word = $Word.Split('=', 2)
        $FlagPrefix = "$Flag="
    }
    if ($Debugging) {
        __PROGIDENT_debug "request: $Program REQCMD $(($Arguments | ForEach-Object { "'$($_ -replace "'", "''")'" }) -join ' ')"
    }

    try {
        [string[]]$Answer = @(__PROGIDENT_request $Program $Arguments)
    } catch {
        [string[]]$Answer = @()
    }

    $Directive = 0
    $Count = $Answer.Count
    if ($Count -gt 0 -and $Answer[-1] -match '^:([0-9]+)$') {
        $Directive = [int]$Matches[1]
        $Count--
    }
    if ($Debugging) {
        __PROGIDENT_debug "directive: $Directive, $Count line(s)"
    }

    if ($Directive -band $DirError) {
        if ($Debugging) {
            __PROGIDENT_debug 'the program reported an error: no completions'
        }
        return
    }
    # Completing files by extension or directories only is not supported here.
    if ($Directive -band ($DirFilterExt -bor $DirFilterDirs)) {
        return
    }

    # Each value is kept as its fields, the name and maybe a description.
    # Active help, which the request turned off, is dropped should a program
    # send it all the same: it is no value.
    $Pattern = [WildcardPattern]::Escape($Word) + '*'
    $Values = @(for ($i = 0; $i -lt $Count; $i++) {
            if ($Answer[$i] -ne '' -and
                -not $Answer[$i].StartsWith('_activeHelp_ ', [System.StringComparison]::Ordinal)) {
                $Fields = $Answer[$i].Split("`t", 2)
                if ($Fields[0] -like $Pattern) {
                    , $Fields
                }
            }
        })
    if ($Values.Count -eq 0) {
        if ($Directive -band $DirNoFile) {
            # A single empty result keeps PowerShell from completing paths.
            ''
        }
        return
    }
    $FullLanguage = $ExecutionContext.SessionState.LanguageMode -eq 'FullLanguage'
    if ($Values.Count -gt 1 -and -not ($Directive -band $DirKeepOrder)) {
        if ($FullLanguage) {
            # By name, as Sort-Object orders strings: the current culture,
            # case ignored.
            [string[]]$Keys = foreach ($Value in $Values) { $Value[0] }
            $ByName = [System.StringComparer]::Create([cultureinfo]::CurrentCulture, $true)
            # The untyped comparer: with a typed one PowerShell picks the
            # generic overload and sorts copies.
            [array]::Sort($Keys, $Values, [System.Collections.IComparer]$ByName)
        } else {
            $Values = @($Values | Sort-Object -Property { $_[0] })
        }
    }

    $Space = ' '
    if ($Directive -band $DirNoSpace) { $Space = '' }
    # Names as the list shows them, and the width they are padded to.
    $Longest = 0
    [string[]]$Shown = foreach ($Value in $Values) {
        $Name = $Value[0]
        if ($Name -match '\p{Cc}') {
            $Name = __PROGIDENT_visible $Name
        }
        if ($Name.Length -gt $Longest) {
            $Longest = $Name.Length
        }
        $Name
    }
    # The Tab function PSReadLine has bound, asked of PSReadLine directly where
    # the session allows it; the cmdlet, which also loads PSReadLine, is the
    # fallback.
    $TabFunction = $null
    $ReadLine = $null
    if ($FullLanguage) {
        $ReadLine = 'Microsoft.PowerShell.PSConsoleReadLine' -as [type]
    }
    if ($ReadLine) {
        try {
            foreach ($Handler in $ReadLine::GetKeyHandlers([string[]]'Tab')) {
                $TabFunction = $Handler.Function
                break
            }
        } catch {
            # An older PSReadLine, without the lookup by key.
            $ReadLine = $null
        }
    }
    if (-not $ReadLine) {
        $TabFunction = Get-PSReadLineKeyHandler -ErrorAction SilentlyContinue |
            Where-Object { $_.Key -eq 'Tab' } | Select-Object -First 1 -ExpandProperty Function
    }

    for ($i = 0; $i -lt $Values.Count; $i++) {
        $Name = $Values[$i][0]
        $Description = ' '
        if ($Values[$i].Count -gt 1 -and $Values[$i][1]) {
            $Description = $Values[$i][1]
            if ($Description -match '\p{Cc}') {
                $Description = __PROGIDENT_visible $Description
            }
        }
        # What is inserted is escaped whole, the flag part too: PSReadLine
        # inserts the common part of several values as it stands.
        $Inserted = $FlagPrefix + $Name
        # A "[" opens a pattern only with a "]" after it: "[abc" stays bare.
        if ($Inserted -match '^~|^--%$|[*?]|\[.+]') {
            $Escaped = __PROGIDENT_quoted $Inserted
        } else {
            $Escaped = $Inserted -replace $SpecialCharacters, '`$&'
        }
        $ListText = $Shown[$i]
        switch ($TabFunction) {
            'Complete' {
                if ($Values.Count -eq 1) {
                    $Text = $Escaped + $Space
                } else {
                    # Listed like bash: "name  (description)", names padded to one width.
                    $ListText = $ListText.PadRight($Longest)
                    if ($Description -ne ' ') {
                        $ListText += "  ($Description)"
                    }
                    $Text = $Escaped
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
                $Text, $ListText, 'ParameterValue', $Description)
        } else {
            $Text
        }
    }
}

Register-ArgumentCompleter -Native -CommandName 'PROGNAME', 'PROGNAME.exe' -ScriptBlock ${__PROGIDENTCompleterBlock}
