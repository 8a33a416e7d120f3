# fish completion for PROGFIELD -*- shell-script -*-
#
# Every TAB on a PROGNAME command line runs "PROGNAME REQCMD <words>". The program
# answers with one candidate per line ("value<TAB>description") and a last line
# ":<directive>"; this script only presents that answer to fish.

function __PROGIDENT_debug
    set -l file "$BASH_COMP_DEBUG_FILE"
    if test -n "$file"
        echo "$argv" >>$file
    end
end

# Prints TEXT less its last COUNT characters, with no line feed after it: for
# "| string split0", which takes it whole. A command substitution would split
# a word at its own line feeds, and commandline and string end what they print
# with one.
function __PROGIDENT_cut -a text count
    set -l length (math (string length -- "$text") - $count)
    test $length -gt 0; or return 0
    string repeat -N -n 1 -m $length -- "$text"
end

# Sets __PROGIDENT_words to the words before the cursor and __PROGIDENT_current
# to the word at it, each as fish would pass it to a command: quotes and escapes
# removed, nothing expanded and nothing run; __PROGIDENT_line keeps the line as
# typed. False when fish could not read the current word.
function __PROGIDENT_read_line
    set -g __PROGIDENT_words
    set -g __PROGIDENT_current ''
    set -g __PROGIDENT_line (commandline -pc | string split0)
    set -l token (commandline -ct | string split0)

    # fish's own tokenizer splits the words before the current one; read keeps
    # a word with a line feed whole.
    __PROGIDENT_cut "$__PROGIDENT_line" (string length -- "$token") | read -g -z --tokenize -a __PROGIDENT_words

    set token (__PROGIDENT_cut "$token" 1 | string split0)
    test -n "$token"; or return 0
    # A word fish cannot unescape, such as one ending in a lone backslash, is
    # left to fish's own completion.
    string unescape -- "$token" >/dev/null; or return 1
    set -l unescaped (string unescape -- "$token" | string split0)
    set -g __PROGIDENT_current (__PROGIDENT_cut "$unescaped" 1 | string split0)
    return 0
end

# Prints the variable named $argv[1], escaped for fish: its values joined by
# blanks with $argv[2] "quoted", as in double quotes, or else its one value.
# False for a variable fish would not make one word of unquoted, and for
# "argv", which would be this function's own.
function __PROGIDENT_variable
    test "$argv[1]" != argv; or return 1
    if test "$argv[2]" = quoted
        string escape -- "$$argv[1]"
    else
        # Unquoted, a list becomes as many words and an empty one none.
        test (count $$argv[1]) -eq 1; or return 1
        string escape -- $$argv[1]
    end
end

# Prints TEXT (part of the program word as typed, not its "~") with quotes
# and escapes removed and variables expanded: each variable is replaced by its
# value escaped, after an empty quote that ends an escape before it, and the
# whole unescaped once.
function __PROGIDENT_expand_text -a text lit dq var
    set -l typed ''
    for piece in (string match -ra -- "$lit|$dq|$var" $text)
        if string match -qr -- "^$var\$" $piece
            set -l value (__PROGIDENT_variable (string sub -s 2 -- $piece) bare); or return 1
            set typed "$typed''$value"
        else if string match -q -- '"*' $piece
            set -l inner (string sub -s 2 -e -1 -- $piece)
            set -l parts (string match -ra -- "$var|(?:[^\\\\\$]|\\\\.)++" $inner)
            # A "$" before no name, such as "$(", fits no part.
            set -l joined (string join '' -- $parts)
            test "$joined" = "$inner"; or return 1
            for part in $parts
                if string match -qr -- "^$var\$" $part
                    set -l value (__PROGIDENT_variable (string sub -s 2 -- $part) quoted); or return 1
                    set typed "$typed''$value"
                else
                    set typed "$typed\"$part\""
                end
            end
        else
            set typed "$typed$piece"
        end
    end
    string unescape -- "$typed"
end

# Prints the program to run: the first word as fish would expand it, when
# fish would expand nothing but its variables and a leading "~" or "~user"
# (read the way fish reads them, so nothing runs). False for any other
# expansion (a command substitution, a glob, braces, an index, %self), for a
# "~user" fish leaves as typed, for a word fish would not make one program
# of, and for a line feed in it, which fish would take for the end of the
# command: run as typed, such a word would name another program.
function __PROGIDENT_program
    # Text, escaped or in quotes; a variable; double quotes (variables inside).
    # Each piece starts with its own characters: possessive quantifiers keep
    # a word that fits no piece from costing time.
    set -l lit '(?:\\\\.|\'(?:[^\'\\\\]|\\\\.)*+\'|[^\s\\\\\'"$*?{}();|&<>^])++'
    set -l dq '"(?:[^"\\\\]|\\\\.)*+"'
    set -l var '\$[A-Za-z0-9_]+(?![A-Za-z0-9_\[]|[^\x00-\x7f])'
    set -l first (string split -m 1 \n -- "$__PROGIDENT_line")[1]
    set -l token (string match -r -- "^[ \t]*((?:$lit|$dq|$var)++)(?:[ \t]|\z)" "$first")[2]
    or begin
        __PROGIDENT_debug "the program word is no word this script expands"
        return 1
    end
    test "$token" != '%self'; or return 1
    set -l home ''
    if string match -q -- '~*' $token
        # A name with quotes, escapes or a variable before the first "/" is
        # read by fish in ways not repeated here.
        set -l user (string match -r -- '^~([^/\\\\\'"$]*)(?:/|\z)' $token)
        or return 1
        set user "$user[2]"
        if test -z "$user"
            set home ~
        else
            set home ~$user
            test "$home" != "~$user"; or return 1
        end
        test -n "$home"; or return 1
        set token (string sub -s (math (string length -- "~$user") + 1) -- $token)
    end
    set -l program "$home"(__PROGIDENT_expand_text "$token" $lit $dq $var); or return 1
    # A line feed from a variable splits the word here.
    test (count $program) -eq 1; or return 1
    # fish reports a missing program on the terminal, whatever is redirected.
    if not type -q -- "$program"
        __PROGIDENT_debug "no program "(string escape -- "$program")
        return 1
    end
    printf '%s\n' "$program"
end

# Prints the program's answer for the line up to the cursor: the candidates, each
# with the flag part of a current "--flag=value" word in front, then the
# directive line.
function __PROGIDENT_perform_completion
    __PROGIDENT_read_line; or return
    # The program word as typed, so that aliases and paths reach the same
    # program. It is run by name, never evaluated: nothing on the line runs.
    set -l program (__PROGIDENT_program); or return
    set -l current $__PROGIDENT_current
    set -l args $__PROGIDENT_words[2..-1] "$current"
    __PROGIDENT_debug "request: ACTIVEHELPVAR=0 "(string join ' ' -- (string escape -- $program REQCMD $args))

    # fish cannot show active help: the program is told to leave it out.
    set -l output (ACTIVEHELPVAR=0 $program REQCMD $args 2>/dev/null)
    # Blank lines after the directive line are no part of the answer.
    while test (count $output) -gt 0; and string match -qr -- '^\s*$' $output[-1]
        set -e output[-1]
    end
    test (count $output) -gt 0; or return

    set -l flagPrefix (string match -r -- '^-.*=' "$current")
    for line in $output[1..-2]
        printf '%s%s\n' "$flagPrefix" $line
    end
    printf '%s\n' $output[-1]
end

# One TAB asks several registrations; the program runs once for all of them.
function __PROGIDENT_perform_completion_once
    # An empty answer is kept too: set, but holding nothing.
    if not set -q __PROGIDENT_perform_completion_once_result
        set -g __PROGIDENT_perform_completion_once_result (__PROGIDENT_perform_completion)
    end
    test -n "$__PROGIDENT_perform_completion_once_result"
end

function __PROGIDENT_clear_perform_completion_once_result
    set -e __PROGIDENT_perform_completion_once_result
    # A condition that never holds: this registration adds nothing.
    return 1
end

# The directive of the current answer; 0 when the answer has no directive line.
function __PROGIDENT_directive
    set -l directive (string match -r -- '^:([0-9]+)$' $__PROGIDENT_perform_completion_once_result[-1])
    if set -q directive[2]
        echo $directive[2]
    else
        echo 0
    end
end

# Tests bit $argv[1] of the directive.
function __PROGIDENT_directive_has
    set -l directive (__PROGIDENT_directive)
    test (math "floor($directive / $argv[1]) % 2") -eq 1
end

function __PROGIDENT_requires_order_preservation
    __PROGIDENT_perform_completion_once; or return 1
    __PROGIDENT_directive_has 32
end

# Fills __PROGIDENT_comp_results; false leaves the word to fish's file completion.
function __PROGIDENT_prepare_completions
    set -l dirError 1
    set -l dirNoSpace 2
    set -l dirNoFile 4
    set -l dirFilterExt 8
    set -l dirFilterDirs 16

    set -e __PROGIDENT_comp_results
    __PROGIDENT_perform_completion_once; or return 1
    set -l answer $__PROGIDENT_perform_completion_once_result
    if string match -qr -- '^:[0-9]+$' $answer[-1]
        set -e answer[-1]
    end
    set -g __PROGIDENT_comp_results $answer
    __PROGIDENT_debug "directive: "(__PROGIDENT_directive)", "(count $answer)" line(s)"

    if __PROGIDENT_directive_has $dirError
        __PROGIDENT_debug "the program reported an error"
        return 1
    end
    # fish has no way to filter files by extension or to directories.
    if __PROGIDENT_directive_has $dirFilterExt; or __PROGIDENT_directive_has $dirFilterDirs
        return 1
    end

    set -l nospace 0
    __PROGIDENT_directive_has $dirNoSpace; and set nospace 1
    set -l nofiles 0
    __PROGIDENT_directive_has $dirNoFile; and set nofiles 1
    if test $nospace -eq 0; and test $nofiles -eq 1
        return 0
    end

    # Only the matching candidates tell whether files are needed or whether a
    # single one must not get a blank.
    set -l prefix (string escape --style=regex -- "$__PROGIDENT_current")
    set -g __PROGIDENT_comp_results (string match -r -- "^$prefix.*" $__PROGIDENT_comp_results)
    set -l count (count $__PROGIDENT_comp_results)
    if test $count -eq 1; and test $nospace -eq 1
        set -l value (string split -m 1 \t -- $__PROGIDENT_comp_results[1])[1]
        # fish adds a blank after a single candidate; a second one that differs
        # only at the end makes it insert the common part alone.
        if not string match -qr -- '[@=/:.,]$' $value
            set -a __PROGIDENT_comp_results $value.
        end
    end
    if test $count -eq 0; and test $nofiles -eq 0
        return 1
    end
    return 0
end

# Completions that fish would autoload for PROGNAME later must not come on top
# of these: load them now, then start from a clean slate.
if type -q "PROGNAME"
    complete --do-complete "PROGNAME " >/dev/null 2>&1
end
complete -c PROGNAME -e

# fish checks the conditions of the latest registration first: the cache is
# cleared after the other two have used it.
complete -c PROGNAME -n __PROGIDENT_clear_perform_completion_once_result
complete -c PROGNAME -n 'not __PROGIDENT_requires_order_preservation; and __PROGIDENT_prepare_completions' -f -a '$__PROGIDENT_comp_results'
complete -k -c PROGNAME -n '__PROGIDENT_requires_order_preservation; and __PROGIDENT_prepare_completions' -f -a '$__PROGIDENT_comp_results'
