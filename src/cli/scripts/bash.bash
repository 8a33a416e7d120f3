# bash completion V2 for PROGFIELD -*- shell-script -*-
#
# Every TAB on a PROGNAME command line runs "PROGNAME REQCMD <words>". The program
# answers with one candidate per line ("value<TAB>description") and a last line
# ":<directive>"; this script only presents that answer to bash.

__PROGNAME_debug()
{
    if [[ -n ${BASH_COMP_DEBUG_FILE-} ]]; then
        printf '%s\n' "$*" >>"${BASH_COMP_DEBUG_FILE}"
    fi
}

# Stands in for _init_completion on bash-completion versions that lack it.
__PROGNAME_init_completion()
{
    COMPREPLY=()
    _get_comp_words_by_ref "$@" cur prev words cword
}

# Sets REPLY to the word the shell would make of $1 by quote removal alone:
# quotes and backslashes are honoured, but nothing is expanded or run, so "$x",
# $(...), backquotes and globs stay as typed. An unclosed quote ends with the word.
__PROGNAME_dequote()
{
    local rest=$1 part
    REPLY=""
    while [[ -n ${rest} ]]; do
        case ${rest} in
            \\?*)
                part=${rest:1:1}
                [[ ${part} == $'\n' ]] && part=""
                REPLY+=${part}
                rest=${rest:2}
                ;;
            \'*)
                rest=${rest:1}
                part=${rest%%\'*}
                REPLY+=${part}
                rest=${rest:${#part}+1}
                ;;
            \$\'*)
                __PROGNAME_dequote_ansi
                ;;
            \"* | \$\"*)
                rest=${rest#\$}
                __PROGNAME_dequote_double
                ;;
            *)
                part=${rest%%[\\\'\"\$]*}
                [[ -z ${part} ]] && part=${rest:0:1}
                REPLY+=${part}
                rest=${rest:${#part}}
                ;;
        esac
    done
}

# Takes a "..." from the front of `rest` onto REPLY: a backslash escapes only
# $ ` " \ and a newline there.
__PROGNAME_dequote_double()
{
    local part
    rest=${rest:1}
    while [[ -n ${rest} && ${rest} != \"* ]]; do
        case ${rest} in
            \\[\$\`\"\\]*) part=${rest:1:1} rest=${rest:2} ;;
            \\$'\n'*) part="" rest=${rest:2} ;;
            \\*) part=\\ rest=${rest:1} ;;
            *)
                part=${rest%%[\"\\]*}
                rest=${rest:${#part}}
                ;;
        esac
        REPLY+=${part}
    done
    rest=${rest:1}
}

# Takes a $'...' from the front of `rest` onto REPLY. Its body holds only
# backslash escapes, which the shell decodes without expanding or running
# anything: cut at its real end and closed again, it is safe to evaluate.
__PROGNAME_dequote_ansi()
{
    local body="" part
    rest=${rest:2}
    while [[ ${rest} == [!\']* ]]; do
        case ${rest} in
            # A lone backslash ends an unclosed quote: it would escape the close.
            \\) break ;;
            \\*) part=${rest:0:2} ;;
            *) part=${rest%%[\\\']*} ;;
        esac
        body+=${part}
        rest=${rest:${#part}}
    done
    rest=${rest:1}
    eval "part=\$'${body}'"
    REPLY+=${part}
}

# Runs the program named by the first word with `args`. A plain word (a name or
# path with nothing the shell would expand but "~") goes through eval, so that
# aliases and "~" work as on the command line; any other is only dequoted, and a
# leading "~" or "~user" expanded, before it is run.
__PROGNAME_run()
{
    local program=${words[0]} home="" tilde='^~[[:alnum:]._-]*(/|$)'
    if [[ -n ${program} && ${program} != *[!-[:alnum:]_./+,:@~]* ]]; then
        eval "${program} REQCMD \"\${args[@]}\""
        return
    fi
    if [[ ${program} =~ ${tilde} ]]; then
        home=${BASH_REMATCH[0]%/}
        program=${program:${#home}}
        # Only "~" and a user name: nothing to expand but the tilde.
        eval "home=${home}"
    fi
    __PROGNAME_dequote "${program}"
    "${home}${REPLY}" REQCMD "${args[@]}"
}

# Runs the request for words[0..cword] and sets `answer` (candidates, one per
# array element) and `directive`.
__PROGNAME_request()
{
    local -a args=()
    local request word lastWord lastChar
    lastWord=${words[${#words[@]}-1]}
    lastChar=${lastWord:${#lastWord}-1:1}
    for word in "${words[@]:1}"; do
        # As on the command line, empty text is no word, while '' is an empty one.
        [[ -n ${word} ]] || continue
        __PROGNAME_dequote "${word}"
        args+=("${REPLY}")
    done
    if [[ -z ${cur} && ${lastChar} != = ]]; then
        # The cursor follows a blank: ask for the completions of an empty word.
        args+=("")
    fi
    printf -v request ' %q' "${args[@]}"
    __PROGNAME_debug "request: ${words[0]} REQCMD${request}"

    local output line
    output=$(__PROGNAME_run 2>/dev/null)
    answer=()
    while IFS='' read -r line; do
        answer+=("${line}")
    done <<<"${output}"
    directive=0
    line=${answer[${#answer[@]}-1]}
    if [[ ${line} =~ ^:([0-9]+)$ ]]; then
        directive=${BASH_REMATCH[1]}
        unset -v 'answer[${#answer[@]}-1]'
    fi
    __PROGNAME_debug "directive: ${directive}, ${#answer[@]} line(s)"
}

# Moves the active-help lines of `answer` into `activeHelp`, the rest into
# `candidates`.
__PROGNAME_split_active_help()
{
    local marker='_activeHelp_ ' line
    for line in "${answer[@]}"; do
        [[ -z ${line} ]] && continue
        if [[ ${line} == "${marker}"* ]]; then
            line=${line#"${marker}"}
            [[ -n ${line} ]] && activeHelp+=("${line}")
        else
            candidates+=("${line}")
        fi
    done
}

# Candidates whose quoted value begins with the current word, values quoted for
# the shell; sets `matches` (quoted values) and `descriptions`.
__PROGNAME_match()
{
    local line value quoted desc tab=$'\t'
    for line in "${candidates[@]}"; do
        value=${line%%"${tab}"*}
        desc=""
        [[ ${line} == *"${tab}"* ]] && desc=${line#*"${tab}"}
        printf -v quoted '%q' "${value}"
        if [[ ${quoted} == "${cur}"* ]]; then
            matches+=("${quoted}")
            descriptions+=("${desc}")
        fi
    done
}

# Several matches are listed as "value  (description)", values padded to one
# width and descriptions cut to the room the terminal has.
__PROGNAME_add_with_descriptions()
{
    local -a matches=() descriptions=()
    __PROGNAME_match
    if ((${#matches[@]} == 1)); then
        COMPREPLY=("${matches[0]}")
        return
    fi

    local columns=${COLUMNS:-80} longest=0 i value desc room pad
    for value in "${matches[@]}"; do
        ((${#value} > longest)) && longest=${#value}
    done
    pad=1
    room=$((columns - longest - 4))
    if ((room <= 8)); then
        pad=0
    fi
    for i in "${!matches[@]}"; do
        value=${matches[i]}
        desc=${descriptions[i]}
        ((pad)) || room=$((columns - ${#value} - 4))
        if [[ -n ${desc} ]] && ((room > 0)); then
            ((pad)) && printf -v value '%-*s' "${longest}" "${value}"
            if ((${#desc} > room)); then
                desc="${desc:0:room-1}…"
            fi
            value+="  (${desc})"
        fi
        COMPREPLY+=("${value}")
    done
}

# Menu completion and insert-completions put the values straight into the line.
__PROGNAME_add_values()
{
    local -a matches=() descriptions=()
    __PROGNAME_match
    COMPREPLY=("${matches[@]}")
}

# readline replaces only the text after the last word-break character, so the
# part of the word up to it must not be repeated in the candidates.
__PROGNAME_strip_word_break_prefix()
{
    local char=$1 prefix i
    [[ ${cur} == *"${char}"* && ${COMP_WORDBREAKS} == *"${char}"* ]] || return
    prefix=${cur%"${cur##*"${char}"}"}
    for i in "${!COMPREPLY[@]}"; do
        COMPREPLY[i]=${COMPREPLY[i]#"${prefix}"}
    done
}

__PROGNAME_show_active_help()
{
    ((${#activeHelp[@]} == 0)) && return
    # bash 3 cannot tell the first TAB from the second: always show it there.
    if ((BASH_VERSINFO[0] >= 4)); then
        case ${COMP_TYPE-} in
            63 | 37 | 42) ;;
            *) return ;;
        esac
    fi
    printf '\n'
    printf '%s\n' "${activeHelp[@]}"
    if ((${#COMPREPLY[@]} > 1)); then
        # bash lists the candidates below.
        printf -- '--'
    elif ((BASH_VERSINFO[0] > 4 || (BASH_VERSINFO[0] == 4 && BASH_VERSINFO[1] >= 4))); then
        printf '%s%s' "${PS1@P}" "${COMP_LINE}"
    else
        printf '%s' "${COMP_LINE}"
    fi
}

__PROGNAME_present()
{
    local dirError=1 dirNoSpace=2 dirNoFile=4 dirFilterExt=8 dirFilterDirs=16 dirKeepOrder=32

    if ((directive & dirError)); then
        __PROGNAME_debug "the program reported an error: no completions"
        return
    fi
    if [[ $(type -t compopt) == builtin ]]; then
        ((directive & dirNoSpace)) && compopt -o nospace
        if ((directive & dirKeepOrder)) &&
            ((BASH_VERSINFO[0] > 4 || (BASH_VERSINFO[0] == 4 && BASH_VERSINFO[1] >= 4))); then
            compopt -o nosort
        fi
        ((directive & dirNoFile)) && compopt +o default
    fi

    local -a activeHelp=() candidates=()
    __PROGNAME_split_active_help

    if ((directive & dirFilterExt)); then
        local extensions
        printf -v extensions '%s|' "${candidates[@]}"
        _filedir "${extensions%|}"
    elif ((directive & dirFilterDirs)); then
        if [[ -n ${candidates[0]-} ]]; then
            # Names relative to the directory the program named.
            if pushd "${candidates[0]}" >/dev/null 2>&1; then
                _filedir -d
                popd >/dev/null 2>&1 || return
            fi
        else
            _filedir -d
        fi
    else
        case ${COMP_TYPE-} in
            37 | 42) __PROGNAME_add_values ;;
            *) __PROGNAME_add_with_descriptions ;;
        esac
    fi

    __PROGNAME_strip_word_break_prefix ':'
    __PROGNAME_strip_word_break_prefix '='
    __PROGNAME_show_active_help
}

__start_PROGNAME()
{
    # prev is unused here but set by _init_completion: keep it local.
    # shellcheck disable=SC2034
    local cur prev words cword
    COMPREPLY=()
    # "=" and ":" stay inside words: the program sees --flag=value and a:b whole.
    if declare -F _init_completion >/dev/null; then
        _init_completion -n =: || return
    else
        __PROGNAME_init_completion -n =: || return
    fi
    __PROGNAME_debug "--- completing: cur=${cur} cword=${cword} words=${words[*]}"

    # Words after the cursor play no part in its completion.
    words=("${words[@]:0:cword+1}")
    # Of --flag=value only the value is completed.
    if [[ ${cur} == -*=* ]]; then
        cur=${cur#*=}
    fi

    local -a answer=()
    local directive
    __PROGNAME_request
    __PROGNAME_present
    __PROGNAME_debug "offering ${#COMPREPLY[@]} completion(s)"
}

if [[ $(type -t compopt) == builtin ]]; then
    complete -o default -F __start_PROGNAME PROGNAME
else
    complete -o default -o nospace -F __start_PROGNAME PROGNAME
fi
