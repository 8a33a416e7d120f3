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
    REPLY=$1
    # Most words hold nothing to remove.
    [[ ${REPLY} == *[\\\'\"\$]* ]] || return 0
    local -a parts=() ansi=()
    local i IFS=''
    __PROGNAME_dequote_bytes "$1" <<<"$1"
    for i in "${ansi[@]}"; do
        # Cut at its real end, a $'...' body holds only text and backslash
        # escapes, which the shell decodes without expanding or running anything.
        eval "parts[i]=\$'${parts[i]}'"
    done
    REPLY="${parts[*]}"
}

# Splits the word $1, which is also on standard input, into `parts`: literal
# text, and the bodies of its $'...' quotes, whose indexes go to `ansi`. It reads
# one byte at a time from the stream, so its cost grows with the length of the
# word: cutting the rest off the word at every step would copy that rest each
# time. Bytes, not characters: all the shell treats specially is ASCII, which
# never occurs inside a UTF-8 sequence, and reading characters would take the
# byte after an invalid sequence into it.
__PROGNAME_dequote_bytes()
{
    local LC_ALL=C
    local -i n=${#1}
    # The quote the byte is in, "\" after a backslash, "$" after a dollar.
    local char quote=""
    local -a body=()
    while ((n-- > 0)); do
        read -r -N 1 char
        if [[ ${quote} == \$ ]]; then
            quote=""
            case ${char} in
                \') quote=\$\' body=() && continue ;;
                \") quote=\" && continue ;;
                *) parts+=(\$) ;;
            esac
        fi
        case ${quote} in
            "")
                case ${char} in
                    [\\\"\$]) quote=${char} ;;
                    # Up to the closing quote at once; an unclosed one ends
                    # with the word, and the line feed <<< added.
                    \')
                        if IFS= read -r -d \' char; then
                            n=n-${#char}-1
                        else
                            n=0 char=${char%?}
                        fi
                        parts+=("${char}")
                        ;;
                    *) parts+=("${char}") ;;
                esac
                ;;
            \\)
                [[ ${char} == $'\n' ]] || parts+=("${char}")
                quote=""
                ;;
            \")
                case ${char} in
                    \") quote="" ;;
                    \\) quote=\"\\ ;;
                    *) parts+=("${char}") ;;
                esac
                ;;
            # In "..." a backslash escapes only $ ` " \ and a newline.
            \"\\)
                case ${char} in
                    [\$\`\"\\]) parts+=("${char}") ;;
                    $'\n') ;;
                    *) parts+=("\\${char}") ;;
                esac
                quote=\"
                ;;
            \$\')
                case ${char} in
                    \') ansi+=("${#parts[@]}") && parts+=("${body[*]}") && quote="" ;;
                    \\) quote=\$\'\\ ;;
                    *) body+=("${char}") ;;
                esac
                ;;
            \$\'\\)
                body+=("\\${char}")
                quote=\$\'
                ;;
        esac
    done
    # The word ended after a backslash or a "$", or in a $'...' quote; a lone
    # backslash there is dropped: it would escape the close.
    case ${quote} in
        \\ | \"\\ | \$) parts+=("${quote: -1}") ;;
        \$\'*) ansi+=("${#parts[@]}") && parts+=("${body[*]}") ;;
    esac
}

# Runs the program named by the first word with `args`. A name or path with
# nothing the shell would expand goes through eval, so that an alias works as on
# the command line. Any other is expanded as the shell would, if it holds only
# quotes, a leading "~" and $NAME or ${NAME}: eval then runs nothing. A word with
# any other expansion runs nothing, nor one whose "~" or quoted "$" would stay
# as text in the path.
__PROGNAME_run()
{
    local program=${words[0]}
    if [[ -n ${program} && ${program} != *[!-[:alnum:]_./+,:@]* ]]; then
        eval "${program} REQCMD \"\${args[@]}\""
        return
    fi
    local name='[[:alpha:]_][[:alnum:]_]*'
    local var="[\$](${name}|[{]${name}[}])"
    local text='[^][*?{}$'\''"\\`|&;<>()#[:space:]]'
    local quoted="'[^'\$]*'|\"([^\"\\\\\$\`]|\\\\[^\$]|${var})*\"|\\\\[^\$]"
    [[ ${program} =~ ^(${text}|${quoted}|${var})+$ ]] || return
    # Split and globbed as a command word is.
    local -a expanded
    eval "expanded=(${program})"
    ((${#expanded[@]} == 1)) && [[ -n ${expanded[0]} && ${expanded[0]} != [~]* ]] || return
    "${expanded[0]}" REQCMD "${args[@]}"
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
# the shell; sets `matches` (quoted values) and `descriptions`. A value comes
# once, with its first description: readline would take two of its lines for one
# match and insert that line.
__PROGNAME_match()
{
    local line value quoted desc tab=$'\t'
    local -A seen=()
    for line in "${candidates[@]}"; do
        value=${line%%"${tab}"*}
        desc=""
        [[ ${line} == *"${tab}"* ]] && desc=${line#*"${tab}"}
        printf -v quoted '%q' "${value}"
        # The "x" keeps the key from being "@" or empty.
        [[ -n ${seen[x${quoted}]-} ]] && continue
        seen[x${quoted}]=1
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
    # compopt came with bash 4; `type -t compopt` would cost a subshell a TAB.
    if ((BASH_VERSINFO[0] >= 4)); then
        ((directive & dirNoSpace)) && compopt -o nospace
        if ((directive & dirKeepOrder)) &&
            ((BASH_VERSINFO[0] > 4 || (BASH_VERSINFO[0] == 4 && BASH_VERSINFO[1] >= 4))); then
            compopt -o nosort
        fi
        ((directive & dirNoFile && plain)) && compopt +o default
    fi

    local -a activeHelp=() candidates=()
    __PROGNAME_split_active_help

    if ((directive & dirFilterExt)); then
        __PROGNAME_files "${candidates[@]}"
    elif ((directive & dirFilterDirs)); then
        if [[ -n ${candidates[0]-} ]]; then
            __PROGNAME_directories_in "${candidates[0]}"
        else
            __PROGNAME_files -d
        fi
    else
        case ${COMP_TYPE-} in
            37 | 42) __PROGNAME_add_values ;;
            *) __PROGNAME_add_with_descriptions ;;
        esac
        # readline's own file names are off for a word that is not plain.
        if ((!plain && !(directive & dirNoFile) && ${#COMPREPLY[@]} == 0)); then
            __PROGNAME_literal_files
        fi
    fi

    __PROGNAME_strip_word_break_prefix ':'
    __PROGNAME_strip_word_break_prefix '='
    __PROGNAME_show_active_help
}

# Whether the word $1 may be handed to bash-completion's file helpers and to
# readline's own file-name completion. _quote_readline_by_ref (in _filedir, and
# in _init_completion after a redirection) evaluates a word that begins with
# '$, and compgen, _filedir and readline expand a "$" or backquote in the
# directory part of a word, where a subscript or $((...)) runs what it holds.
# So a plain word holds no quote, backslash, backquote, nor a "$" but one that
# begins it as $NAME/ or ${NAME}/; "~" is expanded without running anything.
__PROGNAME_plain_word()
{
    local name='[[:alpha:]_][[:alnum:]_]*' pattern
    pattern='^([$]('"${name}"'|[{]'"${name}"'[}])/)?[^'\''"\`$]*$'
    [[ $1 =~ ${pattern} ]]
}

# File names for `cur` in COMPREPLY: directories with -d, else files, only
# those with one of the extensions given and directories. _filedir for a plain
# word, the script's own listing for any other.
__PROGNAME_files()
{
    if ((!plain)); then
        __PROGNAME_literal_files "$@"
    elif [[ ${1-} == -d ]]; then
        _filedir -d
    else
        local IFS='|'
        _filedir "$*"
    fi
}

# File names that begin with the text of `cur`, its quotes removed and nothing
# expanded, as __PROGNAME_files lists them. compgen would still expand a "$" or
# backquote in the directory part and a leading "~", and take quotes and
# backslashes off once more: for such text it is not asked, and none come.
__PROGNAME_literal_files()
{
    __PROGNAME_dequote "${cur}"
    local prefix=${REPLY} name extension
    [[ ${prefix} == */* && ${prefix%/*} == *[\$\`]* ]] && return
    [[ ${prefix} == [~]* || ${prefix} == *[\'\"\\]* ]] && return
    local -a names=()
    if [[ ${1-} == -d ]]; then
        mapfile -t names < <(compgen -d -- "${prefix}")
        COMPREPLY+=("${names[@]}")
    else
        mapfile -t names < <(compgen -f -- "${prefix}")
        for name in "${names[@]}"; do
            if (($# == 0)) || [[ -d ${name} ]]; then
                COMPREPLY+=("${name}")
                continue
            fi
            for extension; do
                if [[ ${name} == *."${extension}" || ${name} == *."${extension^^}" ]]; then
                    COMPREPLY+=("${name}")
                    break
                fi
            done
        done
    fi
    ((${#COMPREPLY[@]} > 0 && BASH_VERSINFO[0] >= 4)) && compopt -o filenames
    return 0
}

# Directories in the directory $1 the program named, relative to it. Listed in
# a subshell, which alone changes directory: the user's $OLDPWD and directory
# stack stay as they were.
__PROGNAME_directories_in()
{
    local dir=$1
    # Neither an option nor a place to look for in $CDPATH.
    [[ ${dir} == /* ]] || dir=./${dir}
    mapfile -t -d '' COMPREPLY < <(
        builtin cd -- "${dir}" 2>/dev/null || exit
        __PROGNAME_files -d
        ((${#COMPREPLY[@]} == 0)) || printf '%s\0' "${COMPREPLY[@]}"
    )
    ((${#COMPREPLY[@]} > 0 && BASH_VERSINFO[0] >= 4)) && compopt -o filenames
    return 0
}

__start_PROGNAME()
{
    # Callees match with =~, as bash-completion does: the user's last match
    # is put back, since BASH_REMATCH cannot be made local.
    local -a rematch=("${BASH_REMATCH[@]}")
    __PROGNAME_complete "$@"
    BASH_REMATCH=("${rematch[@]}")
}

__PROGNAME_complete()
{
    # prev is unused here but set by _init_completion: keep it local.
    # shellcheck disable=SC2034
    local cur prev words cword plain=1 REPLY
    COMPREPLY=()
    # The word as _init_completion reads it, a redirection included, and as
    # readline would complete a file name for it ($2): bash's splitting of a
    # line for completion has its faults, and the two need not agree.
    _get_comp_words_by_ref -n "=:<>&" cur prev
    # The text file names are completed for: after a redirection (the pattern
    # is _init_completion's) or in the value of --flag=value.
    local redirection='@(?([0-9])<|?([0-9&])>?(>)|>&)' text
    # shellcheck disable=SC2295 # a pattern
    text=${cur##${redirection}}
    [[ ${text} == -*=* ]] && text=${text#*=}
    if ! __PROGNAME_plain_word "${text}" || ! __PROGNAME_plain_word "${2-}"; then
        plain=0
        ((BASH_VERSINFO[0] >= 4)) && compopt +o default
        # _init_completion would complete the file name after a redirection
        # itself, with _filedir.
        # shellcheck disable=SC2053
        if [[ ${cur} == ${redirection}* || ${prev} == ${redirection} ]]; then
            # shellcheck disable=SC2295 # a pattern
            cur=${cur##${redirection}}
            __PROGNAME_literal_files
            return
        fi
    fi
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
