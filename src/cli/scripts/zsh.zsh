#compdef PROGNAME
compdef _PROGNAME PROGNAME

# zsh completion for PROGFIELD -*- shell-script -*-
#
# Every TAB on a PROGNAME command line runs "PROGNAME REQCMD <words>". The program
# answers with one candidate per line ("value<TAB>description") and a last line
# ":<directive>"; this script only presents that answer to zsh.

__PROGNAME_debug()
{
    local file="${BASH_COMP_DEBUG_FILE}"
    if [[ -n ${file} ]]; then
        print -r -- "$*" >>"${file}"
    fi
}

# Runs the program named by the first word with `args`, its output into
# `output` and its standard error discarded. A name or path with nothing the
# shell would expand is run as it stands: the command substitution's subshell
# becomes the program itself, one process rather than two. An alias, which zsh
# leaves in the line under complete_aliases, goes through eval with aliases on
# (completion turns them off), so that it works as on the command line. Any
# other word is expanded as the shell would, if it holds only quotes, a leading
# "~" and $NAME or ${NAME}: eval then runs nothing. A word with any other
# expansion runs nothing (a subscript, a modifier, a glob operator, "="
# expansion: "[", ":", "^", "#", "=" and a "~" after the first count as such),
# nor one whose "~" or quoted "$" would stay as text in the path.
__PROGNAME_run()
{
    local program=${words[1]} MATCH MBEGIN MEND
    local -a match mbegin mend
    if [[ -n ${program} && ${program} != *[^-[:alnum:]_./+,:@]* ]]; then
        if alias -- "${program}" >/dev/null; then
            output=$(setopt aliases; eval "${program} REQCMD \"\${args[@]}\"" 2>/dev/null)
        else
            output=$("${program}" REQCMD "${args[@]}" 2>/dev/null)
        fi
        return
    fi
    local name='[[:alpha:]_][[:alnum:]_]*'
    local var="[\$](${name}|[{]${name}[}])"
    local text='[^][*?{}$'\''"\\`|&;<>()[:space:]:^#~=]'
    local quoted="'[^'\$]*'|\"([^\"\\\\\$\`:[]|\\\\[^\$]|${var})*\"|\\\\[^\$]"
    [[ ${program} =~ "^(~[[:alnum:]._+-]*)?(${text}|${quoted}|${var})*\$" ]] || return
    output=$({
        eval "set -- ${program}"
        (( $# == 1 )) && [[ -n $1 && $1 != '~'* ]] || return
        "$1" REQCMD "${args[@]}"
    } 2>/dev/null)
}

# Completes file names with _files and OPTIONS, in the directory BASE when it
# is not empty; fails, offering none, for a word whose expansion could run code.
#
# Text that its quoting makes literal (every "$", backquote, glob character,
# leading "~" or "=" escaped or quoted) is read by its dequoted text and never
# expanded; zsh hands the word over in the form its open quote
# (compstate[quote]) gives it. When its directory part holds what _files would
# expand or cannot follow ("$", a backquote, a quote, a backslash, a leading
# "~"), the directory is looked up here, by its dequoted text, and the typed
# part stays on the line as it is. Any other word goes to _files as typed,
# which expands a word with a "$" before a "/" to find its directory, and so
# runs a $(...) in it: file names then only for a word whose every "$" begins
# $NAME or ${NAME}, and with no backquote. Uses _PROGNAME's lastWord and
# flagOpts.
__PROGNAME_files()
{
    local base=$1 text=${PREFIX}${SUFFIX} literal=0 typed dir
    shift
    case ${compstate[quote]} in
    (\'|\$\') literal=1 ;;
    (\") [[ ${text//\\?/} != *[\$\`]* ]] && literal=1 ;;
    (*) [[ ${text//\\?/} != ([=~]*|*[^-[:alnum:]_./+,:@%=]*) ]] && literal=1 ;;
    esac
    if (( !literal )); then
        local expands='`|[$]([^[:alnum:]_{]|[{]([[:alpha:]_][[:alnum:]_]*)?([^[:alnum:]_}]|$))'
        for text in "${lastWord}" "${IPREFIX}${PREFIX}${SUFFIX}${ISUFFIX}"; do
            if [[ ${text} =~ ${expands} ]]; then
                __PROGNAME_debug "a word that may run code: no file names"
                return 1
            fi
        done
    elif [[ ${PREFIX} == */* ]]; then
        typed=${PREFIX%/*}/
        if [[ ${compstate[quote]} == \' ]]; then
            dir=${typed}
        else
            dir=${(Q)${:-${compstate[quote]}${typed}${compstate[quote]#\$}}}
        fi
        (( ${#flagOpts} )) && dir=${dir#"${(Q)flagOpts[2]}"}
        if [[ ${dir} == *[\$\`\'\"\\]* || ${dir} == \~* ]]; then
            [[ ${dir} == /* ]] || dir=${base:-${PWD}}/${dir}
            IPREFIX+=${typed}
            PREFIX=${PREFIX##*/}
            _files -W "${dir}" "$@"
            return
        fi
    fi
    _files "${flagOpts[@]}" ${base:+-W} ${base:+"${base}"} "$@"
}

_PROGNAME()
{
    local dirError=1 dirNoSpace=2 dirNoFile=4 dirFilterExt=8 dirFilterDirs=16 dirKeepOrder=32
    local activeHelpMarker="_activeHelp_ "
    local lastWord output directive line value word MATCH MBEGIN MEND
    local -a match mbegin mend
    local -a args answer values candidates matches activeHelp flagOpts describeFlags compaddOpts

    __PROGNAME_debug "--- completing: CURRENT=${CURRENT} words=${words[*]}"

    # Words after the cursor play no part in its completion.
    words=("${(@)words[1,CURRENT]}")
    lastWord=${words[-1]}

    # The words as the shell reads them: quotes removed, nothing expanded or run.
    # As on the command line, empty text is no word, while '' is an empty one.
    for word in "${(@)words[2,-1]}"; do
        [[ -n ${word} ]] && args+=("${(Q)word}")
    done
    # A quote still open in the current word ends with it.
    if [[ -n ${compstate[quote]} && -n ${lastWord} && ${(Q)lastWord} == "${lastWord}" ]]; then
        word=${lastWord}${compstate[quote]#\$}
        args[-1]=${(Q)word}
    fi
    if [[ -z ${lastWord} ]]; then
        # The cursor follows a blank: ask for the completions of an empty word.
        args+=("")
    fi
    # Of --flag=value the program completes the value, which may hold "=" of
    # its own; zsh must see the whole word.
    if [[ ${lastWord} == -*=* ]]; then
        flagOpts=(-P "${lastWord%%=*}=")
    fi
    __PROGNAME_debug "request: ${words[1]} REQCMD ${(j: :)${(@q-)args}}"

    __PROGNAME_run
    answer=("${(@f)output}")
    directive=0
    if [[ ${answer[-1]} == :<-> ]]; then
        directive=${answer[-1]#:}
        answer[-1]=()
    fi
    __PROGNAME_debug "directive: ${directive}, ${#answer} line(s)"

    if (( directive & dirError )); then
        __PROGNAME_debug "the program reported an error: no completions"
        return
    fi

    for line in "${answer[@]}"; do
        [[ -z ${line} ]] && continue
        if [[ ${line} == "${activeHelpMarker}"* ]]; then
            line=${line#"${activeHelpMarker}"}
            [[ -n ${line} ]] && activeHelp+=("${line}")
            continue
        fi
        # _describe splits "value:description" at the first unescaped ":"
        # and takes a backslash as the escape of the character after it. It
        # lists the candidates, with control characters shown as ^X so that
        # none of them reaches the terminal, and inserts the matches.
        value=${line%%$'\t'*}
        values+=("${value}")
        matches+=("${${value//\\/\\\\}//:/\\:}")
        value=${${${(V)value}//\\/\\\\}//:/\\:}
        if [[ ${line} == *$'\t'* ]]; then
            candidates+=("${value}:${(V)line#*$'\t'}")
        else
            candidates+=("${value}")
        fi
    done

    # Active-help lines are messages, their control characters shown as ^X.
    for line in "${activeHelp[@]}"; do
        compadd -x "${(V)line}"
    done
    if (( ${#activeHelp} > 0 )) &&
        { (( ${#candidates} > 0 )) || (( (directive & dirNoFile) == 0 )); }; then
        compadd -x "--"
    fi

    if (( directive & dirFilterExt )); then
        local -a globs
        # An extension is a literal suffix: a glob operator or qualifier in it
        # would act, and a qualifier can run code. Each other character than a
        # letter or digit goes in brackets, escaped: _files also splits at a
        # blank and reads a last "(...)" as qualifiers, even quoted ones. A
        # leading "*" is kept as the pattern it is.
        for line in "${values[@]}"; do
            if [[ ${line} == \** ]]; then
                line="*${${line#\*}//(#m)[^[:alnum:]]/[\\${MATCH}]}"
            else
                line="*.${line//(#m)[^[:alnum:]]/[\\${MATCH}]}"
            fi
            globs+=(-g "${line}")
        done
        __PROGNAME_debug "file patterns: ${globs[*]}"
        __PROGNAME_files "" "${globs[@]}"
    elif (( directive & dirFilterDirs )); then
        if [[ -n ${values[1]} ]]; then
            local dir=${values[1]}
            [[ ${dir} == /* ]] || dir=${PWD}/${dir}
            __PROGNAME_files "${dir}" -/
        else
            __PROGNAME_files "" -/
        fi
    else
        (( directive & dirKeepOrder )) && describeFlags=(-V)
        (( directive & dirNoSpace )) && compaddOpts=(-S '')
        _describe "${describeFlags[@]}" "completions" candidates matches "${compaddOpts[@]}" "${flagOpts[@]}" && return 0
        if (( directive & dirNoFile )); then
            __PROGNAME_debug "no match and no file completion"
            return 1
        fi
        __PROGNAME_files ""
    fi
}

# Loaded from fpath, this file is the body of _PROGNAME: run the function it just
# defined. Sourced or evaluated, it only defines and registers.
if [[ ${funcstack[1]} == "_PROGNAME" ]]; then
    _PROGNAME "$@"
fi
