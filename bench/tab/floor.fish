# The floor completer of fish: runs a static program that prints the answer
# (bench/floor/answer.c, on PATH as floor_answer) and offers the first field
# of each candidate line; fish keeps those that start with the word. A
# directive of 0 offers file names, with fish's own helper.
function __floor_korro
    set -l lines (floor_answer)
    if test "$lines[-1]" = :0
        __fish_complete_path (commandline -ct)
        return
    end
    string replace -r '\t.*' '' -- $lines[1..-2]
end
complete -c korro -f -a '(__floor_korro)'
