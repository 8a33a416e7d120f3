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
function __PROGIDENT_program -a line
    # Text, escaped or in quotes; a variable; double quotes (variables inside).
    # Each piece starts with its own characters: possessive quantifiers keep
    # a word that fits no piece from costing time.
    set -l lit '(?:\\\\.|\'(?:[^\'\\\\]|\\\\.)*+\'|[^\s\\\\\'"$*?{}();|&<>^])++'
    set -l dq '"(?:[^"\\\\]|\\\\.)*+"'
    set -l var '\$[A-Za-z0-9_]+(?![A-Za-z0-9_\[]|[^\x00-\x7f])'
    set -l first (string split -m 1 \n -- "$line")[1]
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

# Sets the caller's words, current and token to the words of a line that is
# not plain words and blanks: as fish's own tokenizer splits and unescapes
# them, the current one last unless the cursor follows a blank (read keeps a
# word with a line feed whole), and the current word as typed. False where
# fish's own completion takes the word.
function __PROGIDENT_read_words -S
    commandline -pc | read -z --tokenize -a words
    commandline -ct | read -z token
    if test "$token" = \n
        set -e words[-1]
    else if string match -qr -- '^(?<current>[-A-Za-z0-9_./+,:@=]+)\n\z' $token
        # Nothing in a plain word changes in the tokenizer's reading.
        set -e words[-2..-1]
    else if not string match -qr -- '[\'"\\\\]' $token
        test "$words[-1]" = \n; and set -e words[-1]
        string match -qr -- '(?s)^(?<current>.*?)\n?\z' $words[-1]
        set -e words[-1]
    else
        # A word fish cannot unescape, such as one ending in a lone
        # backslash, is left to fish's own completion. An open quote
        # with nothing in it holds the line feed alone. The failed
        # pattern above emptied current.
        set current ''
        string match -qr -- '(?s)^(?<token>.*)\n\z' $token
        string unescape -- $token >/dev/null; or return 1
        if test "$words[-1]" != \n
            string match -qr -- '(?s)^(?<current>.*)\n\z' $words[-1]
        else if string match -qr -- '(?s)^(?:[^\'"\\\\]|\\\\.|\'(?:[^\'\\\\]|\\\\.)*\'|"(?:[^"\\\\]|\\\\.)*")*$' $token
            set -e words[-1]
            set current $words[-1]
        end
        set -e words[-1]
    end
    return 0
end

# Sets __PROGIDENT_results to what fish offers for the line up to the cursor
# and __PROGIDENT_order to how: "keep" or "sort", then "later" where fish
# expands the values after every condition. True for "sort"; with neither
# set, fish's own file names stand in. Every TAB runs this, so each step is
# the one builtin that does it: a builtin sets a variable straight from a
# pipe, and a command substitution costs more than most steps together.
function __PROGIDENT_perform_completion
    # commandline ends what it prints with a line feed: a word of its own
    # after a complete word, the end of one still open (a quote or a brace).
    # A line of plain words and blanks reads the same in fish's tokenizer as
    # split at the blanks, so one pattern takes the words and tells whether
    # the cursor follows a blank: the last of its tails is the line feed
    # alone, the blanks before it, or empty for a line with anything else.
    commandline -pc | read -lz line
    set -l current ''
    string match -qra -- '\G(?:[ \t]*(?<words>[-A-Za-z0-9_./+,:@=]+)|(?<tail>[ \t]*\n)\z)' $line
    if test "$tail[-1]" = \n
        set current "$words[-2]"
        set -e words[-2..-1]
    else if test -n "$tail[-1]"
        set -e words[-1]
    else
        set -f token ''
        __PROGIDENT_read_words; or return
    end

    # The program word as typed, so that aliases and paths reach the same
    # program. It is run by name, never evaluated: nothing on the line runs.
    # A word that fish reads as plain characters needs none of the reading of
    # quotes, escapes and variables: any it has as typed change nothing.
    if not string match -qr -- '^(?<program>[A-Za-z0-9_./+,:@-]+)$' "$words[1]"
        string match -qr -- '(?s)^(?<line>.*)\n\z' $line
        set program (__PROGIDENT_program $line); or return
    else if not command -q -- $program; and not functions -q -- $program; and not builtin -q -- $program
        __PROGIDENT_debug "no program "(string escape -- $program)
        return 1
    end

    # fish cannot show active help: the program is told to leave it out, and
    # any line of it is dropped.
    ACTIVEHELPVAR=0 $program REQCMD $words[2..-1] $current 2>/dev/null | read -lz -d \n -a answer
    # The line feed that ends the answer leaves an empty last line. An x, which
    # no pattern here fits, keeps string from reading its input once no line
    # is left.
    if test -z "$answer[-1]"; and string match -qr -- '^:(?<directive>[0-9]+)$' "$answer[-2]"
        set -e answer[-2..-1]
    else
        contains -- '' $answer[-1]; and set -e answer[-1]
        # Blank lines after the directive line are no part of the answer; an
        # answer without one has directive 0. A pattern that fails to match
        # empties its named groups.
        while string match -qr -- '^\s*$' $answer[-1] x
            set -e answer[-1]
        end
        set -q answer[1]; or return
        string match -qr -- '^:(?<directive>[0-9]+)$' $answer[-1]; and set -e answer[-1]; or set directive 0
    end
    string match -q -- '_activeHelp_ *' $answer x; and set answer (string match -v -- '_activeHelp_ *' $answer)
    if test -n "$BASH_COMP_DEBUG_FILE"
        __PROGIDENT_debug "request: ACTIVEHELPVAR=0 "(string join ' ' -- (string escape -- $program REQCMD $words[2..-1] $current))
        __PROGIDENT_debug "directive: $directive, "(count $answer)" line(s)"
    end

    # An error, or file extensions or directories, which fish cannot filter
    # by, leave the word to fish's own file names. The no-space bit asks
    # nothing of this script: fish puts no blank after the common part of
    # several values or after a value ending in one of / = @ : . , and after
    # any other single value only a second value, which the program never
    # sent, would keep it out. The program's usual directives need no
    # arithmetic; one too large for it counts as 0.
    set -l order sort
    set -l nofile 1
    switch $directive
        case 4
        case 0
            set nofile 0
        case '*'
            # The bits as digits after a 1: stop, keep the order, no files.
            math "1000 + min(bitand($directive, 25), 1) * 100 + bitand($directive, 32) / 32 * 10 + bitand($directive, 4) / 4" 2>/dev/null | read -l decided
            or set decided 1000
            string match -qr -- '^1(?<stop>.)(?<keep>.)(?<nofile>.)$' $decided
            if test $stop = 1
                __PROGIDENT_debug "the program reported an error or a file filter"
                return 1
            end
            test $keep = 1; and set order keep
    end

    # The flag part of a current "--flag=value" word goes in front of each
    # value; it ends at the first "=".
    switch $current
        case '-*'
            string match -qr -- '^(?<flag>-[^=]*=)' $current; and set answer $flag$answer
            # For a word like that fish checks every condition before it
            # expands any registration's values.
            set -a order later
    end
    # fish never escapes a leading "~" that it inserts, and on Enter expands
    # it to a home folder. Such a value is offered only where fish adds to a
    # word typed with "\~" or a quote before the "~", and only if it starts
    # with that word, so that fish appends to it rather than replace it.
    if string match -q -- '~*' $answer ''
        set -l typed '(?!)'
        string match -qr -- '^(?:\\\\|[\'"])~' "$token"
        and set typed (string escape --style=regex -- $current)
        set answer (string match -r -- "^(?:(?!~)|$typed).*" $answer)
    end
    # Without the no-file bit fish's own file names stand in for an answer
    # with nothing that fits the current word.
    if test $nofile = 0
        set -q answer[1]; or return
        set -l prefix (string escape --style=regex -- $current)
        set answer (string match -r -- "^$prefix.*" $answer)
        set -q answer[1]; or return
    end
    set -g __PROGIDENT_results $answer
    set -g __PROGIDENT_order $order
    test $order[1] = sort
end

# The condition of the registration fish checks last. It holds for an
# answer in the program's order, and where fish expands values only after
# every condition, so that its values, the last expanded, clear what one
# TAB's registrations share; otherwise it clears that at once.
function __PROGIDENT_kept
    contains -- "$__PROGIDENT_order" keep "sort later" "keep later"; and return 0
    set -e __PROGIDENT_order __PROGIDENT_results
    return 1
end

# The values of that registration: an answer in the program's order, which
# it then clears.
function __PROGIDENT_take_kept
    contains keep $__PROGIDENT_order; and set -q __PROGIDENT_results[1]; and printf '%s\n' $__PROGIDENT_results
    set -e __PROGIDENT_order __PROGIDENT_results
end

# Completions that fish would autoload for PROGNAME later must not come on top
# of these: load them now, then start from a clean slate. fish loads them on
# the first completion of a command it can find; one for a path that lists
# nothing costs no directory listing.
complete -c PROGNAME -e
for dir in $fish_complete_path
    if test -f "$dir/PROGNAME.fish"
        type -q "PROGNAME"; and complete --do-complete "PROGNAME /dev/null/" >/dev/null 2>&1
        complete -c PROGNAME -e
        break
    end
end

# fish checks the conditions of the latest registration first: the program
# runs once a TAB, for the first condition checked.
complete -k -c PROGNAME -n __PROGIDENT_kept -f -a '(__PROGIDENT_take_kept)'
complete -c PROGNAME -n __PROGIDENT_perform_completion -f -a '$__PROGIDENT_results'
