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
# $(...), backquotes and globs stay as typed. An unclosed quote ends with the word,
# and so does a backslash that would escape the next character typed. Also sets,
# for the word under the cursor: `open`, the quote still open at its end (' " $'
# or empty); `lead`, the text before the place readline replaces (the open quote,
# else the last word break ":" or "="), quotes removed; and `expands`, 1 when
# the shell would expand part of the word (an unquoted "~" first, or a "$" or
# backquote outside single quotes), so that its text is not a literal name;
# `uneven`, 1 when readline reads the quotes otherwise (an escaped quote in
# $'...'), so that it would insert a value somewhere else than the script says.
__PROGNAME_dequote()
{
    REPLY=$1 open="" lead="" expands=0 uneven=0
    # Most words hold nothing to remove.
    if [[ ${REPLY} != *[\\\'\"\$]* ]]; then
        [[ ${REPLY} == *\`* || ${REPLY} == [~]* ]] && expands=1
        return 0
    fi
    local -a parts=() ansi=()
    local i start=0 IFS=''
    __PROGNAME_dequote_bytes "$1" <<<"$1"
    for i in "${ansi[@]}"; do
        # Cut at its real end, a $'...' body holds only text and backslash
        # escapes, which the shell decodes without expanding or running anything.
        eval "parts[i]=\$'${parts[i]}'"
    done
    REPLY="${parts[*]}"
    lead="${parts[*]:0:start}"
}

# Splits the word $1, which is also on standard input, into `parts`: literal
# text, and the bodies of its $'...' quotes, whose indexes go to `ansi`. It reads
# one byte at a time from the stream, so its cost grows with the length of the
# word: cutting the rest off the word at every step would copy that rest each
# time. Bytes, not characters: all the shell treats specially is ASCII, which
# never occurs inside a UTF-8 sequence, and reading characters would take the
# byte after an invalid sequence into it. Sets `start`, `open` and `expands` as
# __PROGNAME_dequote describes them.
__PROGNAME_dequote_bytes()
{
    local LC_ALL=C
    local -i n=${#1} opened=0
    # The quote the byte is in, "\" after a backslash, "$" after a dollar.
    local char quote=""
    local -a body=()
    [[ $1 == [~]* ]] && expands=1
    while ((n-- > 0)); do
        read -r -N 1 char
        if [[ ${quote} == \$ ]]; then
            quote=""
            case ${char} in
                \') quote=\$\' opened=${#parts[@]} body=() && continue ;;
                \") quote=\" opened=${#parts[@]} && continue ;;
                *) parts+=(\$) expands=1 ;;
            esac
        fi
        case ${quote} in
            "")
                case ${char} in
                    [\\\$]) quote=${char} ;;
                    \") quote=${char} opened=${#parts[@]} ;;
                    # Up to the closing quote at once; an unclosed one ends
                    # with the word, and the line feed <<< added.
                    \')
                        opened=${#parts[@]}
                        if IFS= read -r -d \' char; then
                            n=n-${#char}-1
                        else
                            n=0 char=${char%?} quote=\'
                        fi
                        parts+=("${char}")
                        ;;
                    [:=])
                        parts+=("${char}")
                        [[ ${COMP_WORDBREAKS-} == *"${char}"* ]] && start=${#parts[@]}
                        ;;
                    \`) parts+=("${char}") expands=1 ;;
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
                    [\$\`]) parts+=("${char}") expands=1 ;;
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
                # readline takes that quote for the end of the $'...'.
                [[ ${char} == \' ]] && uneven=1
                ;;
        esac
    done
    # The word ended after a "$", which stays text, or a backslash, which
    # escapes what comes next, or inside a quote.
    case ${quote} in
        \$) parts+=(\$) ;;
        \$\'*) ansi+=("${#parts[@]}") && parts+=("${body[*]}") && open=\$\' ;;
        \"*) open=\" ;;
        \') open=\' ;;
    esac
    [[ -n ${open} ]] && start=${opened}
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
    local request word output args=()
    if ((simple)); then
        # Plain words, none empty but the one after a blank under the cursor.
        args=("${words[@]:1}")
    else
        for word in "${words[@]:1}"; do
            # As on the command line, empty text is no word, while '' is an
            # empty one.
            [[ -n ${word} ]] || continue
            __PROGNAME_dequote "${word}"
            args+=("${REPLY}")
        done
        if [[ -z ${cur} && ${words[cword]} != *= ]]; then
            # The cursor follows a blank: ask for the completions of an empty word.
            args+=("")
        fi
    fi
    if [[ -n ${BASH_COMP_DEBUG_FILE-} ]]; then
        printf -v request ' %q' "${args[@]}"
        __PROGNAME_debug "request: ${words[0]} REQCMD${request}"
    fi

    if [[ ${words[0]} == PROGNAME && -z ${BASH_ALIASES[PROGNAME]-} ]]; then
        # The program by its name, no alias: the subshell becomes the program,
        # with no process of its own, as long as it has no redirection to do.
        { output=$(PROGNAME REQCMD "${args[@]}"); } 2>/dev/null
    else
        output=$(__PROGNAME_run 2>/dev/null)
    fi
    __PROGNAME_answer
    [[ -z ${BASH_COMP_DEBUG_FILE-} ]] || __PROGNAME_debug "directive: ${directive}, ${#answer[@]} line(s)"
}

# Splits `output` into `answer` at its line feeds, dropping empty lines, which
# carry nothing, and takes the last line ":<directive>" off into `directive`.
# mapfile would read its here-string a byte at a time.
__PROGNAME_answer()
{
    if ((BASH_VERSINFO[0] > 4 || (BASH_VERSINFO[0] == 4 && BASH_VERSINFO[1] >= 4))); then
        # The options come back on return: bash 4.4 and later.
        local - IFS=$'\n'
        set -f
        # shellcheck disable=SC2206 # split at line feeds alone, globbing off
        answer=(${output})
    else
        mapfile -t answer <<<"${output}"
    fi
    directive=${answer[${#answer[@]}-1]-}
    if [[ ${directive} == :?* && ${directive#:} != *[!0-9]* ]]; then
        directive=${directive#:}
        unset -v 'answer[${#answer[@]}-1]'
    else
        directive=0
    fi
}

# Moves the active-help lines of `answer` into `activeHelp`, the rest into
# `candidates`.
__PROGNAME_split_active_help()
{
    local marker='_activeHelp_ ' line
    if [[ ${answer[*]} != *"${marker}"* ]]; then
        # None here: the empty lines are passed over in __PROGNAME_match.
        candidates=("${answer[@]}")
        return
    fi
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

# Sets REPLY to the text $1 as readline must insert it: written for the quote
# left open in the word (`open`), after which readline inserts and which it
# closes, or else as a word of its own.
__PROGNAME_quote()
{
    case ${open} in
        \')
            REPLY=${1//\'/\'\\\'\'}
            __PROGNAME_quote_controls
            ;;
        \")
            REPLY=${1//\\/\\\\} && REPLY=${REPLY//\$/\\\$}
            REPLY=${REPLY//\`/\\\`} && REPLY=${REPLY//\"/\\\"}
            # History expansion would take a "!" in double quotes.
            REPLY=${REPLY//!/\"\\!\"}
            __PROGNAME_quote_controls
            ;;
        \$\')
            # printf writes a text with control characters as $'...'.
            printf -v REPLY '%q' "$1"
            if [[ ${REPLY} == \$\'*\' ]]; then
                REPLY=${REPLY:2:${#REPLY}-3}
            else
                REPLY=${1//\\/\\\\} && REPLY=${REPLY//\'/\\\'}
            fi
            ;;
        *) printf -v REPLY '%q' "$1" ;;
    esac
    # readline closes the quote unless the text ends in that character, here
    # an escaped one or a quote opened again.
    [[ -n ${open} && ${REPLY} == *"${open: -1}" ]] && REPLY+=${open: -1}
    return 0
}

# In REPLY, written for the quote `open`, a control character such as a line
# feed goes as $'\n' between the quote closed and opened again, so that the
# line keeps to one line on the screen.
__PROGNAME_quote_controls()
{
    [[ ${REPLY} == *[[:cntrl:]]* ]] || return 0
    local text=${REPLY} char i
    REPLY=""
    for ((i = 0; i < ${#text}; i++)); do
        char=${text:i:1}
        [[ ${char} == [[:cntrl:]] ]] && printf -v char '%s%q%s' "${open}" "${char}" "${open}"
        REPLY+=${char}
    done
}

# Reads the word `cur` as the shell will: `text` is its text, quotes removed,
# and `open`, `lead` and `expands` are as __PROGNAME_dequote sets them. A word
# with quotes or backslashes has `quotes`: its candidates are matched on its
# text and written for its quoting, not compared with what was typed.
__PROGNAME_read_word()
{
    __PROGNAME_dequote "${cur}"
    text=${REPLY}
    [[ ${cur} == *[\\\'\"\$]* ]] && quotes=1
    return 0
}

# Candidates given whose value begins with the current word, values quoted for
# the shell; sets `matches` (quoted values) and `descriptions`. A value comes once,
# with its first description: readline would take two of its lines for one
# match and insert that line.
__PROGNAME_match()
{
    local line value quoted tab=$'\t'
    local -A seen=()
    for line; do
        [[ -n ${line} ]] || continue
        value=${line%%"${tab}"*}
        if ((quotes)); then
            [[ ${value} == "${text}"* ]] || continue
            __PROGNAME_quote "${value#"${lead}"}"
            quoted=${REPLY}
        else
            printf -v quoted '%q' "${value}"
            [[ ${quoted} == "${cur}"* ]] || continue
        fi
        # The "x" keeps the key from being "@" or empty.
        [[ -n ${seen[x${quoted}]-} ]] && continue
        # The description is what follows the tab, if any.
        seen[x${quoted}]=1 matches+=("${quoted}") descriptions+=("${line:${#value}+1}")
    done
}

# Several matches are listed as "value  (description)", values padded to one
# width and descriptions cut to the room the terminal has.
__PROGNAME_add_with_descriptions()
{
    local -a matches=() descriptions=()
    __PROGNAME_match "${candidates[@]}"
    __PROGNAME_describe
}

# Puts `matches` into COMPREPLY, with their `descriptions` when there are
# several.
__PROGNAME_describe()
{
    if ((${#matches[@]} == 1)); then
        COMPREPLY=("${matches[0]}")
        return
    fi

    local columns=${COLUMNS:-80} longest=0 i value desc room pad
    for value in "${matches[@]}"; do
        ((${#value} > longest)) && longest=${#value}
    done
    room=$((columns - longest - 4))
    pad=$((room > 8))
    for i in "${!matches[@]}"; do
        value=${matches[i]} desc=${descriptions[i]}
        ((pad)) || room=$((columns - ${#value} - 4))
        if [[ -n ${desc} ]] && ((room > 0)); then
            ((${#desc} > room)) && desc="${desc:0:room-1}…"
            # Padded to the longest value when there is room for that.
            printf -v value '%-*s  (%s)' $((pad * longest)) "${value}" "${desc}"
        fi
        COMPREPLY+=("${value}")
    done
}

# Menu completion and insert-completions put the values straight into the line.
__PROGNAME_add_values()
{
    local -a matches=() descriptions=()
    __PROGNAME_match "${candidates[@]}"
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

# Sets REPLY to the line $1 with its control characters made visible, as
# readline shows them in a list: ESC as ^[, DEL as ^?, any other as "?". Printed
# as they are, they would drive the terminal.
__PROGNAME_visible()
{
    REPLY=$1
    [[ ${REPLY} == *[[:cntrl:]]* ]] || return 0
    local char code i
    REPLY=""
    for ((i = 0; i < ${#1}; i++)); do
        char=${1:i:1}
        if [[ ${char} == [[:cntrl:]] ]]; then
            printf -v code '%d' "'${char}"
            if ((code < 32)); then
                printf -v code '%x' $((code + 64))
                # shellcheck disable=SC2059 # the format makes the character
                printf -v char "^\\x${code}"
            elif ((code == 127)); then
                char='^?'
            else
                char='?'
            fi
        fi
        REPLY+=${char}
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
    local line
    printf '\n'
    for line in "${activeHelp[@]}"; do
        __PROGNAME_visible "${line}"
        printf '%s\n' "${REPLY}"
    done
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
    if ((directive & (dirNoSpace | dirKeepOrder) && BASH_VERSINFO[0] >= 4)); then
        ((directive & dirNoSpace)) && compopt -o nospace
        if ((directive & dirKeepOrder)) &&
            ((BASH_VERSINFO[0] > 4 || (BASH_VERSINFO[0] == 4 && BASH_VERSINFO[1] >= 4))); then
            compopt -o nosort
        fi
    fi
    ((directive & dirNoFile && plain && BASH_VERSINFO[0] >= 4)) && compopt +o default

    local -a activeHelp=() candidates=()
    __PROGNAME_split_active_help
    # A plain word is its text.
    if ((simple)); then
        text=${cur}
    else
        __PROGNAME_read_word
        if ((uneven)); then
            __PROGNAME_debug "readline reads the quotes of ${cur} otherwise: no completions"
            return
        fi
    fi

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

    # Values written for a quoted word begin where readline inserts already.
    if ((!quotes && !rebased)) && [[ ${cur} == *[:=]* ]]; then
        __PROGNAME_strip_word_break_prefix ':'
        __PROGNAME_strip_word_break_prefix '='
    fi
    ((${#activeHelp[@]} == 0)) || __PROGNAME_show_active_help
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
# word, the script's own listing for any other, and for one in the directory
# the program named unless it begins with "~" or "$" for _filedir to expand:
# _filedir splits a name at its line feed.
__PROGNAME_files()
{
    if ((!plain || listing)) && [[ ${plain}${cur} != 1[~\$]* ]]; then
        __PROGNAME_literal_files "$@"
    elif [[ ${1-} == -d ]]; then
        _filedir -d
    else
        local IFS='|'
        _filedir "$*"
    fi
}

# File names that begin with `text`, the current word's text, as
# __PROGNAME_files lists them, for a word whose text is literal: no name comes
# for one the shell would expand (`expands`), since its text is not the name.
# The text is taken literally: no helper of the shell expands it or removes
# quotes from it again.
__PROGNAME_literal_files()
{
    ((expands || uneven)) && return 0
    local name extension
    local -a names=() found=()
    mapfile -t -d '' names < <(__PROGNAME_names_with_prefix "${text}")
    for name in "${names[@]}"; do
        if [[ ${1-} == -d ]]; then
            [[ -d ${name} ]] || continue
        elif (($# > 0)) && [[ ! -d ${name} ]]; then
            for extension; do
                if [[ ${name} == *."${extension}" || ${name} == *."${extension^^}" ]]; then
                    found+=("${name}")
                    break
                fi
            done
            continue
        fi
        found+=("${name}")
    done
    __PROGNAME_offer_names "${found[@]}"
}

# The names in the file system that begin with the text $1, each ended by a NUL
# (a name may hold a line feed), whatever the user's glob options: run in a
# subshell.
__PROGNAME_names_with_prefix()
{
    shopt -s nullglob dotglob
    shopt -u failglob nocaseglob
    local GLOBIGNORE=''
    local -a names=("$1"*)
    ((${#names[@]} == 0)) || printf '%s\0' "${names[@]}"
}

# Adds the file names given to COMPREPLY. Names that need no quotes anywhere go
# as file names, readline marking directories. Any other set goes written for
# the word's quoting, after its `lead`, and not as file names: readline quotes
# a name it does not find from the current directory as if it held nothing
# special, one with a line feed not at all, and it expands a "$" in any to see
# whether it is a directory. Directories in the current one (not `away`) get
# their "/".
__PROGNAME_offer_names()
{
    (($# == 0)) && return 0
    # Listed for __PROGNAME_directories_in, which offers them.
    if ((listing)); then
        COMPREPLY+=("$@")
        return 0
    fi
    local name as_they_are=1 bare
    local -a written=()
    for name; do
        printf -v bare '%q' "${name}"
        [[ ${bare} == "${name}" && -z ${lead} ]] || as_they_are=0
        __PROGNAME_quote "${name#"${lead}"}"
        ((!away)) && [[ -d ${name} ]] && REPLY+=/
        written+=("${REPLY}")
    done
    if ((as_they_are)); then
        COMPREPLY+=("$@")
        ((BASH_VERSINFO[0] >= 4)) && compopt -o filenames
        return 0
    fi
    COMPREPLY+=("${written[@]}")
    rebased=1
    if (($# == 1 && !away)) && [[ -d $1 ]] && ((BASH_VERSINFO[0] >= 4)); then
        compopt -o nospace
    fi
    return 0
}

# Directories in the directory $1 the program named, relative to it. Listed in
# a subshell, which alone changes directory: the user's $OLDPWD and directory
# stack stay as they were.
__PROGNAME_directories_in()
{
    local dir=$1 away=1
    local -a names=()
    # Neither an option nor a place to look for in $CDPATH.
    [[ ${dir} == /* ]] || dir=./${dir}
    mapfile -t -d '' names < <(
        builtin cd -- "${dir}" 2>/dev/null || exit
        listing=1
        __PROGNAME_files -d
        ((${#COMPREPLY[@]} == 0)) || printf '%s\0' "${COMPREPLY[@]}"
    )
    COMPREPLY=()
    __PROGNAME_offer_names "${names[@]}"
}

__start_PROGNAME()
{
    local directive answer=() asked=0
    # The common TAB is done here, with the fewest function calls: bash copies
    # a function's body on each call, and after the program's fork every page
    # of memory written costs a fault. It is a line of plain words with the
    # cursor at its end, as __PROGNAME_complete's short way takes it, for the
    # program by its name, no alias, no debug log, on bash 4.4 or later.
    if [[ ${COMP_POINT-} == "${#COMP_LINE}" && ${COMP_LINE} != *[!-[:alnum:]\ ._/+,@%^~]* &&
        ${COMP_WORDS[0]} == PROGNAME && -z ${BASH_ALIASES[PROGNAME]-}${BASH_COMP_DEBUG_FILE-} ]] &&
        ((COMP_CWORD > 0 && (BASH_VERSINFO[0] > 4 || (BASH_VERSINFO[0] == 4 && BASH_VERSINFO[1] >= 4)))); then
        local output
        { output=$(PROGNAME REQCMD "${COMP_WORDS[@]:1}"); } 2>/dev/null
        __PROGNAME_answer
        asked=1
        # An answer with no error, no file filter and no active help is only
        # matched with the word.
        if ((!(directive & 25))) && [[ ${output} != *_activeHelp_\ * ]]; then
            ((directive & 2)) && compopt -o nospace
            ((directive & 32)) && compopt -o nosort
            ((directive & 4)) && compopt +o default
            local cur=${COMP_WORDS[COMP_CWORD]} quotes=0
            if ((${#answer[@]} < 2)); then
                # None or one: nothing to tell apart nor to describe.
                local value=${answer[0]-}
                printf -v value '%q' "${value%%$'\t'*}"
                [[ -n ${answer[0]-} && ${value} == "${cur}"* ]] && COMPREPLY=("${value}")
                return 0
            fi
            local -a matches=() descriptions=()
            __PROGNAME_match "${answer[@]}"
            if ((${#matches[@]} < 2)) || [[ ${COMP_TYPE-} == 37 || ${COMP_TYPE-} == 42 ]]; then
                COMPREPLY=("${matches[@]}")
            else
                __PROGNAME_describe
            fi
            return
        fi
    fi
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
    # The current word as __PROGNAME_read_word reads it, and how its names go.
    local text open lead expands uneven quotes=0 rebased=0 listing=0 away=0 simple=0
    COMPREPLY=()
    if [[ ${COMP_POINT-} == "${#COMP_LINE}" && ${COMP_LINE} != *[!-[:alnum:]\ ._/+,@%^~]* ]] &&
        ((COMP_CWORD > 0)); then
        # The cursor ends a line of words that bash-completion would neither
        # join nor split, with no redirection nor variable for _init_completion
        # to handle: bash's own words are the words, and the word is plain.
        words=("${COMP_WORDS[@]}") cword=${COMP_CWORD} simple=1
        cur=${words[cword]} prev=${words[cword - 1]}
    else
        __PROGNAME_words "$@" || return
        # Words after the cursor play no part in its completion.
        words=("${words[@]:0:cword+1}")
        # Of --flag=value only the value is completed.
        [[ ${cur} == -*=* ]] && cur=${cur#*=}
    fi
    [[ -z ${BASH_COMP_DEBUG_FILE-} ]] || __PROGNAME_debug "--- completing: cur=${cur} cword=${cword} words=${words[*]}"

    ((asked)) || __PROGNAME_request
    __PROGNAME_present
    [[ -z ${BASH_COMP_DEBUG_FILE-} ]] || __PROGNAME_debug "offering ${#COMPREPLY[@]} completion(s)"
}

# Sets `words`, `cword`, `cur` and `prev` as _init_completion does, and `plain`;
# fails when nothing is left to ask the program (after a redirection
# _init_completion has completed the file name itself).
__PROGNAME_words()
{
    # After a redirection _init_completion would complete the file name itself,
    # with _filedir: the word is read first, as _init_completion reads it (the
    # same splitting), to keep one that is not plain from it.
    local checked=0
    if [[ ${COMP_LINE:0:COMP_POINT} == *[\<\>]* ]]; then
        _get_comp_words_by_ref -n "=:<>&" cur prev
        __PROGNAME_check_plain "$@" || return
        checked=1
    fi
    # "=" and ":" stay inside words: the program sees --flag=value and a:b whole.
    if declare -F _init_completion >/dev/null; then
        _init_completion -n =:
    else
        __PROGNAME_init_completion -n =:
    fi || {
        ((checked)) || __PROGNAME_check_plain "$@"
        return 1
    }
    ((checked)) || __PROGNAME_check_plain "$@"
}

# Sets `plain` for `cur` and readline's word ($2), and turns readline's own file
# names off for a word that is not plain. After a redirection it lists the file
# names of such a word itself and fails.
__PROGNAME_check_plain()
{
    # The text file names are completed for: after a redirection (the pattern
    # is _init_completion's) or in the value of --flag=value.
    local redirection='@(?([0-9])<|?([0-9&])>?(>)|>&)' text
    # shellcheck disable=SC2295 # a pattern
    text=${cur##${redirection}}
    [[ ${text} == -*=* ]] && text=${text#*=}
    __PROGNAME_plain_word "${text}" && __PROGNAME_plain_word "${2-}" && return
    plain=0
    ((BASH_VERSINFO[0] >= 4)) && compopt +o default
    # shellcheck disable=SC2053
    if [[ ${cur} == ${redirection}* || ${prev} == ${redirection} ]]; then
        # shellcheck disable=SC2295 # a pattern
        cur=${cur##${redirection}}
        __PROGNAME_read_word
        __PROGNAME_literal_files
        return 1
    fi
    return 0
}

# compopt came with bash 4.
if ((BASH_VERSINFO[0] >= 4)); then
    complete -o default -F __start_PROGNAME PROGNAME
else
    complete -o default -o nospace -F __start_PROGNAME PROGNAME
fi
