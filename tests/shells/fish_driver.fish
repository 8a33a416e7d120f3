# Runs `complete --do-complete` for each case and prints
# "NAME<TAB><value{description}> ..." with what fish offered.
#
# Usage: fish --no-config fish_driver.fish CASES. Each line of CASES is
# NAME<TAB>ANSWER<TAB>LINE: STANDIN_ANSWER is set to ANSWER and LINE completed.
# NAME "!" runs LINE as a command instead (loading a script, setting a variable).
# ANSWER "ran?" completes LINE with no answer from the stand-in and prints
# "ran" if that created the file "ran" in the current directory (removing it),
# "nothing ran" otherwise.
# A case is one line of CASES: in LINE the sign ␤ stands for a line feed.
while read -l line
    set -l fields (string split \t -- $line)
    if test "$fields[1]" = "!"
        eval $fields[3]
        continue
    end
    # Joined without a command substitution, which would split at line feeds.
    set -l parts (string split -- ␤ $fields[3])
    set fields[3] $parts[1]
    for part in $parts[2..-1]
        set fields[3] "$fields[3]"\n"$part"
    end
    if test "$fields[2]" = "ran?"
        set -gx STANDIN_ANSWER ''
        complete --do-complete $fields[3] >/dev/null
        if test -e ran
            rm ran
            printf '%s\tran\n' $fields[1]
        else
            printf '%s\tnothing ran\n' $fields[1]
        end
        continue
    end
    set -gx STANDIN_ANSWER $fields[2]
    set -l offered
    for completion in (complete --do-complete $fields[3])
        set -l parts (string split -m 1 \t -- $completion)
        if set -q parts[2]
            set -a offered "<$parts[1]{$parts[2]}>"
        else
            set -a offered "<$parts[1]>"
        end
    end
    printf '%s\t%s\n' $fields[1] (string join '' -- $offered)
end <$argv[1]
