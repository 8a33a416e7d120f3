# Compares the words the fish script sends the program with the words fish
# itself passes to a command, for every word of a file.
#
# Usage: fish --no-config fish_words.fish SCRIPT WORDS. SCRIPT is the completion
# script; WORDS holds NUL-ended words. The stand-in, on PATH as korro, must log
# to STANDIN_LOG. Run in an empty directory: a glob there matches nothing.
#
# Each word is typed in four ways:
#   quoted  string escape (its default style is the script style)
#   bare    string escape --no-quoted: backslashes only
#   double  in double quotes, with \ " and $ escaped; a line feed stays literal
#   typed   backslashes only, but $ * ? ~ { } % left bare, as someone might type
#           them: fish expands them, the script passes them on as typed
# fish's own argv for each form comes from running a function that prints its
# arguments; the script must send the same words. For the typed form it must
# send what fish passes for the bare form, which is the same word with nothing
# expanded. One TAB completes "korro QUOTED BARE DOUBLE CURRENT", CURRENT being
# the word once more in those forms by turns; the typed form, where it differs
# from the bare one, goes on a line of its own, before the cursor and at it.
#
# Prints, one a line:
#   known REASON            a known difference (the test explains each REASON)
#   fish typed WORD ARGV    fish's argv for the typed form differs from the
#                           bare one, and the word has no expansion character
#   korro STYLE POSITION WORD REQUEST
#                           the request differs (POSITION: earlier or current)
#   words N                 at the end: N words compared
# WORD, ARGV and REQUEST escaped by string escape.

source $argv[1]
set -gx STANDIN_ANSWER ''
# Checked before the script's own registrations, it records that fish asked
# for korro's completions at all, and adds nothing.
function note_asked
    set -g asked 1
    return 1
end
complete -c korro -n note_asked
set -l styles quoted bare double typed

# Reads standard input whole into $taken, less the line feed that string puts
# after its text: a command substitution would split a word at its line feeds.
function take
    read -z -g taken
    set -l length (math (string length -- "$taken") - 1)
    if test $length -gt 0
        printf '%s' "$taken" | read -z -n $length -g taken
    else
        set -g taken ''
    end
end

# Sets $taken to WORD typed in STYLE.
function form -a style word
    switch $style
        case quoted
            string escape -- $word | take
        case bare
            string escape --no-quoted -- $word | take
        case double
            string replace -ra -- '([\\\\"$])' '\\\\$1' $word | take
            set -g taken "\"$taken\""
        case typed
            # Each character of the --no-quoted form stands for itself or is
            # escaped by a backslash: a backslash before an expansion character
            # escapes it, and is never the second half of an escaped backslash.
            string escape --no-quoted -- $word | string replace -ra -- '\\\\([$*?~{}%])' '$1' | take
    end
end

# Why fish may pass something else than a word typed with expansion characters
# bare. None of these runs anything: "(" is always escaped, so no command
# substitution can form.
function expansion_reason -a word
    if string match -qr -- '\$' $word
        echo variable
    else if string match -qr -- '[*?]' $word
        echo glob
    else if string match -qr -- '[{}]' $word
        echo brace
    else if string match -qr -- '^~' $word
        echo home
    else if string match -qr -- '^%' $word
        echo process
    end
end

# True when WORD, typed with its braces bare, leaves a brace open: fish cannot
# run such a line, and its tokenizer runs the word on to the end of the line.
function unclosed_brace -a word
    set -l depth 0
    for brace in (string replace -ra -- '[^{}]' '' $word | string split '')
        if test $brace = '{'
            set depth (math $depth + 1)
        else if test $depth -gt 0
            set depth (math $depth - 1)
        end
    end
    test $depth -gt 0
end

# Completes LINE and prints the words the stand-in received, as it logged them:
# " <word>" each; "unasked" when fish did not ask korro's completions at all.
function request_for -a line
    printf '' >$STANDIN_LOG
    set -g asked 0
    complete --do-complete $line >/dev/null
    if test $asked -eq 0
        echo unasked
        return
    end
    read -z request <$STANDIN_LOG
    string replace -r -- '(?s)^request <__complete>(.*) active-help=0\n\z' '$1' $request | string collect
end

# Prints its arguments as the stand-in logs them: " <word>" each.
function words_as_logged
    for word in $argv
        printf ' <%s>' $word
    end
end

# check_form INDEX POSITION: the form INDEX of $word alone, before the cursor
# or at it, sends what fish passes ($wanted, $wanted_current).
function check_form -a index position -S
    set -l line "korro $forms[$index] x"
    set -l want "$wanted[$index] <x>"
    if test $position = current
        set line "korro $forms[$index]"
        set want $wanted_current[$index]
    end
    set -l got (request_for $line)
    if test "$got" = unasked; and test $styles[$index] = typed
        echo "known fish asks for nothing"
    else if test "$got" != "$want"
        echo "korro $styles[$index] $position "(string escape -- $word $got | string join " ")
    end
end

set -l count 0
for word in (string split0 <$argv[2])
    set count (math $count + 1)
    set -l forms
    for style in $styles
        form $style $word
        set -a forms $taken
    end

    # What fish itself passes for each form: the words the script must send.
    # Typed, fish expands what the script passes on as typed: there the script
    # must send what fish passes for the same word with nothing bare (bare).
    set -l fish_words
    for i in 1 2 3 4
        set -l passed (eval "words_as_logged $forms[$i]" 2>/dev/null | string collect -N)
        set -a fish_words "$passed"
    end
    set -l wanted $fish_words[1..3] $fish_words[2]
    if test "$fish_words[4]" != "$fish_words[2]"
        set -l reason (expansion_reason $word)
        if test -n "$reason"
            echo "known fish expands: $reason"
        else
            echo "fish typed "(string escape -- $word $fish_words[4] | string join " ")
        end
    end
    # The current word is one word even where fish passes none: an empty one,
    # as after a blank.
    set -l wanted_current $wanted
    for i in 1 2 3 4
        if test -z "$wanted_current[$i]"
            set wanted_current[$i] ' <>'
            echo "known fish passes no word"
        end
    end

    # What the script sends: the word in the three escaped forms before the
    # cursor, and once at the cursor, in those forms by turns.
    set -l current (math $count % 3 + 1)
    set -l got (request_for "korro $forms[1..3] $forms[$current]")
    if test "$got" != (string join '' -- $wanted[1..3] $wanted_current[$current] | string collect)
        # Find the forms that went wrong, one at a time.
        for i in 1 2 3
            check_form $i earlier
            check_form $i current
        end
    end
    # The typed form differs from the bare one only where the word has an
    # expansion character. It goes on a line of its own: fish may refuse the
    # line, and an open brace takes in the rest of it.
    if test "$forms[4]" != "$forms[2]"
        if unclosed_brace $word
            set got (request_for "korro $forms[4] x")
            if test "$got" != "$wanted[4] <x>"
                echo "known an unclosed brace takes in the rest of the line"
            end
            check_form 4 current
        else
            set got (request_for "korro $forms[4] $forms[4]")
            if test "$got" = unasked
                echo "known fish asks for nothing"
            else if test "$got" != "$wanted[4]$wanted_current[4]"
                check_form 4 earlier
                check_form 4 current
            end
        end
    end
end
echo "words $count"
