# fish completion: the generated script sourced into fish, each line completed
# with `complete --do-complete`; plus the script installed where the help text
# of `completion fish` puts it, found by fish's autoloading, and an interactive
# fish in tmux for what only its line editor shows.
# seconds: 18
# shellcheck disable=SC2016,SC2088,SC1003 # the lines are fish's, as typed
source "$TESTS_DIR/shells/lib.sh"
require_program fish
require_program tmux

generate_scripts fish

run_fish() { run_cases env PATH="$1:$ORIG_PATH" fish --no-config "$SHELLS_DIR/fish_driver.fish"; }

FILE_NAMES='<a.txt><b.md><c.log><docs/><sub/>'

# --- the real korro -------------------------------------------------------------
add_command "source $SCRIPT"
add_case "real: top-level commands with descriptions" '' 'korro ' \
  "$(for row in "${ROOT_DESC[@]}"; do printf '<%s{%s}>' "${row%%"$TAB"*}" "${row#*"$TAB"}"; done)"
add_case "real: 're' gives rebuild alone" '' 'korro re' '<rebuild{Full rebuild with fresh container}>'
add_case "real: completion offers the four shells" '' 'korro completion ' \
  "$(for row in "${SHELL_DESC[@]}"; do printf '<%s{%s}>' "${row%%"$TAB"*}" "${row#*"$TAB"}"; done)"
add_case "real: flags after -" '' 'korro build -' '<-h{help for build}><--help{help for build}>'
add_case "real: a service command's positional word falls back to files (directive 0)" '' 'korro build ' "$FILE_NAMES"
add_case "real: completion bash offers nothing, not even files (directive 4)" '' 'korro completion bash ' ''
# The current word reaches korro as fish reads it, without its quotes.
for typed in '"compl' '"compl"' "'compl" 'com"pl"'; do
  add_case "real: the quoted word $typed completes" '' "korro $typed" \
    '<completion{Generate the autocompletion script for the specified shell}>'
done
add_command "set -gx BASH_COMP_DEBUG_FILE $DEBUG_LOG"
add_case "real: an unknown command falls back to files" '' 'korro deploy ' "$FILE_NAMES"
add_command "set -e BASH_COMP_DEBUG_FILE"
add_command "source $SCRIPT_NODESC"
add_case "real, --no-descriptions: values alone" '' 'korro ' "$(printf '<%s>' "${ROOT_NAMES[@]}")"
run_fish "$REAL_BIN"

check_debug_log "request: KORRO_ACTIVE_HELP=0 korro __complete deploy ''"

# The place the help text names for every new session; fish finds it by itself.
mkdir -p "$HOME/.config/fish/completions"
cp "$SCRIPT" "$HOME/.config/fish/completions/korro.fish"
check "real: autoloaded from ~/.config/fish/completions" '<shell	Open an interactive shell in a container>' \
  "$(cd "$FILES" && PATH=$REAL_BIN:$ORIG_PATH fish -c 'complete --do-complete "korro sh"' | sed 's/.*/<&>/')"
rm -r "$HOME/.config/fish"
# A completion file of fish's own for korro, which fish would load on the
# first TAB, is loaded and cleared when the script is sourced: nothing of it
# comes on top of the script's answer, on the first TAB or the next.
mkdir -p "$WORK/autoload"
echo 'complete -c korro -f -a from-autoload' >"$WORK/autoload/korro.fish"
check "real: a completion file fish would load for korro adds nothing" "" \
  "$(cd "$FILES" && PATH=$REAL_BIN:$ORIG_PATH fish --no-config -c "set -p fish_complete_path $WORK/autoload
    source $SCRIPT; complete --do-complete 'korro '; complete --do-complete 'korro '" | grep from-autoload)"

# --- every directive bit, through the stand-in -----------------------------------
export STANDIN_LOG=$REQUESTS
add_command "source $SCRIPT"
# fish adds a blank after a single value; a second value would keep it out,
# but the program never sent one.
add_case "no-space bit: a single value is offered alone, as sent" 'build\tdesc\n:2' 'korro b' '<build{desc}>'
add_case "no-space bit: not for a value ending in '='" 'level=\n:2' 'korro l' '<level=>'
add_case "no-space bit: several values stay as they are" 'build\nbuilt\n:2' 'korro bu' '<build><built>'
add_case "keep-order bit" 'zeta\nalpha\nmid\n:36' 'korro ' '<zeta><alpha><mid>'
add_case "without keep-order fish sorts" 'zeta\nalpha\nmid\n:4' 'korro ' '<alpha><mid><zeta>'
add_case "error bit: fish's own file names" 'build\n:1' 'korro ' "$FILE_NAMES"
add_case "file-extension bit: fish's own file names" 'txt\n:8' 'korro ' "$FILE_NAMES"
add_case "directory bit: fish's own file names" ':16' 'korro ' "$FILE_NAMES"
add_case "no match and no-file bit: nothing" 'build\n:4' 'korro x' ''
add_case "no match and directive 0: file names" 'build\n:0' 'korro a' '<a.txt>'
add_case "a program that writes nothing: file names" '' 'korro ' "$FILE_NAMES"
add_case "no directive line counts as directive 0" 'alpha\nbeta' 'korro b' '<beta>'
add_case "trailing blank lines are no part of the answer" 'alpha\n:4\n\n  \n' 'korro ' '<alpha>'
add_case "flag value after '=': the flag goes in front" 'one\tFirst\ntwo\n:4' 'korro --level=' \
  '<--level=one{First}><--level=two>'
add_case "quoted words reach the program as one word" 'x\n:4' "korro 'with space' " '<x>'
add_case "quoting and escapes: the words fish makes of them" 'x\n:4' \
  "korro 'a b' \"a b\" a\\ b \"completion\" --flag=value " '<x>'
# The current word as fish reads it: quotes and escapes gone, a line feed kept
# inside the word, a glob left as typed. fish shows no "x" for these words; the
# requests below are what counts.
for typed in '"compl' '"compl"' "'compl" 'compl\ et' '"a\"b' 'a\x41' '"a␤b' '*.txt'; do
  add_case "current word $typed" 'x\n:4' "korro $typed" ''
done
# A word fish cannot unescape is left to fish: no request, fish's file names.
add_case "current word ending in a lone backslash" 'x\n:4' 'korro a\' '<a.txt>'
add_case "no-space bit: a quoted current word is matched without its quote" 'build\tdesc\n:2' 'korro "b' \
  '<build{desc}>'
# A line feed inside an earlier word: one word, in quotes or escaped.
add_case "earlier word with a line feed in quotes" 'x\n:4' 'korro build "a␤b" x' '<x>'
add_case "earlier word with an escaped line feed" 'x\n:4' 'korro build a\nb x' '<x>'

# The program word as typed reaches the same program, wherever it lies.
mkdir -p "$WORK/my dir" "$HOME/bin"
ln -s "$STANDIN_BIN/korro" "$WORK/my dir/korro"
ln -s "$STANDIN_BIN/korro" "$HOME/bin/korro"
add_case "program word: a path with a blank, quoted" 'x\n:4' "'$WORK/my dir/korro' " '<x>'
add_case "program word: a path with a blank, escaped" 'x\n:4' "$WORK/my\\ dir/korro " '<x>'
add_case "program word: a path from the home directory" 'x\n:4' '~/bin/korro ' '<x>'
add_command "alias k korro"
add_case "program word: an alias" 'x\n:4' 'k ' '<x>'
add_case "program word: no program there, fish's own file names" 'x\n:4' "$WORK/nowhere/korro " "$FILE_NAMES"
# A leading "~" or plain $VARIABLE expands as fish would, quoted ones do not;
# a list in quotes is joined by blanks, which names no program here. A long
# word with a glob at its end is refused at once (no regular expression left
# to backtrack through it, nor its error on the terminal).
add_command "set -g twohomes $HOME $HOME"
while IFS=$TAB read -r typed expected; do
  add_case "program word: $typed" 'x\n:4' "$typed " "$expected"
done <<EOF
\$HOME/bin/korro${TAB}<x>
"\$HOME/bin/korro"${TAB}<x>
"\$HOME"/bin/korro${TAB}<x>
'\$HOME/bin/korro'${TAB}$FILE_NAMES
\\\$HOME/bin/korro${TAB}$FILE_NAMES
'~/bin/korro'${TAB}$FILE_NAMES
"\$twohomes"/bin/korro${TAB}$FILE_NAMES
$(printf 'a%.0s' {1..30})*/korro${TAB}$FILE_NAMES
EOF

# Folders named as a program word reads before fish expands it, each with a
# korro that records that it ran, as a hostile checkout could hold them: TAB
# runs the program fish would run, or none. With nothing run the fish's own
# file names are those folders.
LITERAL=$WORK/literal
LITERAL_RAN=$WORK/literal-ran
for dir in '~' '~root' '~nosuchuser' '$HOME' '{~,x}' '*'; do
  mkdir -p "$LITERAL/$dir/bin"
  printf '#!/bin/sh\necho "$0" >>"%s"\n' "$LITERAL_RAN" >"$LITERAL/$dir/bin/korro"
  chmod +x "$LITERAL/$dir/bin/korro"
done
LITERAL_NAMES='<$HOME/><*/><{~,x}/><~/><~nosuchuser/><~root/>'
# Root's home, from the user database, on the way to ours; where root has no
# home folder, or one that this user may not enter, that way leads nowhere.
ROOT_WAY=$LITERAL_NAMES
LITERAL_RUNS=4
[[ -d ~root && -x ~root ]] && ROOT_WAY='<x>' LITERAL_RUNS=5
add_command "cd '$LITERAL'"
while IFS=$TAB read -r typed expected; do
  add_case "program word, beside literal folders: $typed" 'x\n:4' "$typed " "$expected"
done <<EOF
~/bin/korro${TAB}<x>
~/bin/ko\\x72ro${TAB}<x>
\$HOME/bin/korro${TAB}<x>
\$HOME"/bin/korro"${TAB}<x>
~root/bin/korro${TAB}$LITERAL_NAMES
~root/..$HOME/bin/korro${TAB}$ROOT_WAY
~"root"/bin/korro${TAB}$LITERAL_NAMES
~nosuchuser/bin/korro${TAB}$LITERAL_NAMES
{~,x}/bin/korro${TAB}
*/bin/korro${TAB}$LITERAL_NAMES
\$HOME[1]/bin/korro${TAB}$LITERAL_NAMES
EOF
add_command "cd '$FILES'"

# fish leaves these to the words: evaluated, each would create the file "ran".
for construct in '(touch ran)' '$(touch ran)' '"$(touch ran)"' '{a,(touch ran)}'; do
  add_canary_case "$construct in an earlier word" "korro $construct b"
  add_canary_case "$construct in the current word" "korro b $construct"
done
# A program path may hold any of them, and a ";" besides.
for name in '(touch ran)' '$(touch ran)' ';touch ran;'; do
  mkdir -p "$WORK/progs/$name"
  ln -s "$STANDIN_BIN/korro" "$WORK/progs/$name/korro"
  add_canary_case "$name in the program word" "'$WORK/progs/$name/korro' b"
done
# A variable may hold one too: its value names the program, nothing more.
add_command "set -g progs '$WORK/progs/(touch ran)'"
add_canary_case "a variable holding a substitution in the program word" '$progs/korro b'
# A program word whose first line is a program: fish chose korro's completion
# for the word's end, and its first line, run, would create "ran".
TOUCH=$(command -v touch)
add_canary_case "a line feed in the program word, in quotes" "'$TOUCH␤$WORK/nowhere/korro' ran "
add_canary_case "a line feed in the program word, escaped" "$TOUCH\\n$WORK/nowhere/korro ran "

add_command "source $SCRIPT_NODESC"
add_case "--no-descriptions script" 'build\n:4' 'korro b' '<build>'
run_fish "$STANDIN_BIN" 2>"$WORK/stderr"
# A program that cannot be run, or a request fish cannot parse, would be
# reported on the terminal.
check "fish printed nothing on the terminal" "" "$(<"$WORK/stderr")"
check "no korro from a literal folder ran" "" "$(cat "$LITERAL_RAN" 2>/dev/null)"

# One request per TAB, also for an empty answer; active help always off.
check_requests "\
request <__complete> <b> active-help=0
request <__complete> <l> active-help=0
request <__complete> <bu> active-help=0
request <__complete> <> active-help=0
request <__complete> <> active-help=0
request <__complete> <> active-help=0
request <__complete> <> active-help=0
request <__complete> <> active-help=0
request <__complete> <x> active-help=0
request <__complete> <a> active-help=0
request <__complete> <> active-help=0
request <__complete> <b> active-help=0
request <__complete> <> active-help=0
request <__complete> <--level=> active-help=0
request <__complete> <with space> <> active-help=0
request <__complete> <a b> <a b> <a b> <completion> <--flag=value> <> active-help=0
request <__complete> <compl> active-help=0
request <__complete> <compl> active-help=0
request <__complete> <compl> active-help=0
request <__complete> <compl et> active-help=0
request <__complete> <a\"b> active-help=0
request <__complete> <aA> active-help=0
request <__complete> <a${NL}b> active-help=0
request <__complete> <*.txt> active-help=0
request <__complete> <b> active-help=0
request <__complete> <build> <a${NL}b> <x> active-help=0
request <__complete> <build> <a${NL}b> <x> active-help=0
request <__complete> <> active-help=0
request <__complete> <> active-help=0
request <__complete> <> active-help=0
request <__complete> <> active-help=0
request <__complete> <> active-help=0
request <__complete> <> active-help=0
request <__complete> <> active-help=0
$(printf 'request <__complete> <> active-help=0\n%.0s' $(seq "$LITERAL_RUNS"))
request <__complete> <(touch ran)> <b> active-help=0
request <__complete> <b> <(touch ran)> active-help=0
request <__complete> <\$(touch ran)> <b> active-help=0
request <__complete> <b> <\$(touch ran)> active-help=0
request <__complete> <\$(touch ran)> <b> active-help=0
request <__complete> <b> <\$(touch ran)> active-help=0
request <__complete> <{a,(touch ran)}> <b> active-help=0
request <__complete> <b> <{a,(touch ran)}> active-help=0
request <__complete> <b> active-help=0
request <__complete> <b> active-help=0
request <__complete> <b> active-help=0
request <__complete> <b> active-help=0
request <__completeNoDesc> <b> active-help=0"

# --- a long word -------------------------------------------------------------------
# 16,000 "\a" pairs as the current word and as an earlier word: each reaches the
# program as 16,000 bell characters. The time of each TAB is printed, fish's
# own share included; it is a figure, not a limit.
cat >"$WORK/long.fish" <<'FISH'
source $argv[1]
for line in $argv[2..-1]
    set -l start (date +%s%N)
    complete --do-complete $line >/dev/null
    set -l end (date +%s%N)
    math "($end - $start) / 1000000"
end
FISH
PAIRS=$(printf '\\a%.0s' $(seq 16000))
BELLS=$(printf '\a%.0s' $(seq 16000))
: >"$REQUESTS"
mapfile -t TIMES < <(cd "$FILES" && PATH=$STANDIN_BIN:$ORIG_PATH timeout -k 10 "$(scaled 60)" \
  fish --no-config "$WORK/long.fish" "$SCRIPT" "korro $PAIRS" "korro $PAIRS x")
check "16,000 \\a pairs reach the program as one word, current and earlier" \
  "request <__complete> <$BELLS> active-help=0${NL}request <__complete> <$BELLS> <x> active-help=0" \
  "$(<"$REQUESTS")"
printf '# 16,000 \\a pairs: %s ms as the current word, %s ms as an earlier word\n' "${TIMES[0]-?}" "${TIMES[1]-?}"

# --- lines of plain words ---------------------------------------------------------
# A line of nothing but plain words and blanks is split at its blanks, without
# fish's tokenizer; the words must be the ones the tokenizer gives. A line with
# anything else, even after plain words, is read by the tokenizer whole.
PLAIN_LINES=(
  "korro build${TAB}--x=a,b:c@d+e/f.g"
  "  korro   build  "
  "korro${TAB}build${TAB}"
  "korro -h-- x"
  'korro build x"y"'
  "korro a'b' c"
  "korro a\\ b c"
)
: >"$REQUESTS"
(cd "$FILES" && PATH=$STANDIN_BIN:$ORIG_PATH timeout -k 10 "$(scaled 60)" fish --no-config -c \
  'source $argv[1]; for line in $argv[2..-1]; complete --do-complete $line >/dev/null; end' \
  "$SCRIPT" "${PLAIN_LINES[@]}")
check "plain words: split at blanks as fish's tokenizer splits them" "\
request <__complete> <build> <--x=a,b:c@d+e/f.g> active-help=0
request <__complete> <build> <> active-help=0
request <__complete> <build> <> active-help=0
request <__complete> <-h--> <x> active-help=0
request <__complete> <build> <xy> active-help=0
request <__complete> <ab> <c> active-help=0
request <__complete> <a b> <c> active-help=0" "$(<"$REQUESTS")"
unset STANDIN_LOG

# --- an interactive fish in tmux ----------------------------------------------------
# The user's setup: the script sourced from the configuration. Only the line
# editor shows what a TAB inserts, and Enter inside open quotes puts a line
# feed into the word as it does for a user.
# A first interactive fish in a new home starts a background job that reads
# every man page to build completions: seconds of work beside the test, which
# needs none of them. An existing folder for them tells fish it is done.
TMUX_HOME=$WORK/tmux-home
mkdir -p "$TMUX_HOME/.config/fish" "$TMUX_HOME/bin" "$TMUX_HOME/.local/share/fish/generated_completions"
ln -s "$KORRO" "$TMUX_HOME/bin/korro"
cat >"$TMUX_HOME/.config/fish/config.fish" <<EOF
set -g fish_greeting
function fish_prompt; printf 'PROMPT> '; end
set -g fish_autosuggestion_enabled 0
source $SCRIPT
# Empties the line without the kill ring.
bind \cx 'commandline ""'
# Clears the screen by a builtin: fish's own Ctrl-L runs clear(1), and a key
# that arrives while it runs interrupts it before the repaint, which leaves
# fish waiting on a blank screen.
bind \cl 'printf "\\e[H\\e[2J"; commandline -f repaint'
EOF
cat >>"$TMUX_HOME/.config/fish/config.fish" <<'EOF'
# Writes the shell's state to FILE; STATUS is $status as the line calling it saw it.
function snap -a __snap_file __snap_status
    # Set by every command line, not by a TAB: its text, name, duration and
    # status (compared as STATUS). Every other global and universal variable
    # counts, the script's own too.
    set -l __snap_skip _ history CMD_DURATION status pipestatus status_generation
    begin
        echo "last status: $__snap_status"
        for __snap_name in (set -g -n) (set -U -n)
            contains -- $__snap_name $__snap_skip; and continue
            printf 'variable %s = %s\n' $__snap_name (string join ' ' -- (string escape -- $$__snap_name))
        end
        functions -a -n | string replace -r '^' 'function '
        bind -a | string replace -r '^' 'key '
        status features | string replace -r '^' 'feature '
        complete -c korro | string replace -r '^' 'registration '
    end >$__snap_file
end
EOF
# shellcheck disable=SC2034 # read by tmux.sh
TMUX_SOCKET=korro-fish-$$
# shellcheck source=SCRIPTDIR/tmux.sh
source "$TESTS_DIR/e2e/tmux.sh"
trap 'T kill-server 2>/dev/null; [[ -n ${KEEP_WORK-} ]] || rm -rf "$WORK"' EXIT
T new-session -d -s t -x 200 -y 50 -c "$FILES" env -i HOME="$TMUX_HOME" TERM=xterm LC_ALL=C.UTF-8 \
  PATH="$REAL_BIN:$ORIG_PATH" STANDIN_LOG="$REQUESTS" fish -i

# After a list of completions fish may leave blanks after the prompt.
screen_is_bare_prompt() { [[ $(screen | sed 's/ *$//' | grep -v '^$') == 'PROMPT>' ]]; }

# A clean screen with an empty prompt. Ctrl-C drops the whole line, however
# many lines it spans; it is sent again while no bare prompt shows, since one
# that arrives while a completion's command still runs only interrupts that.
clean_prompt() {
  within 20 cancel_line || return 1
  T send-keys -t t C-l
  within 20 screen_is_bare_prompt
}
cancel_line() {
  T send-keys -t t C-c
  wait_for '^PROMPT> *$' 1
}

# fish_typed NAME REGEX KEYS...: from a clean prompt, types KEYS (Tab and Enter as
# keys, anything else as text) and waits until the screen matches REGEX.
fish_typed() {
  local name=$1 pattern=$2 key
  shift 2
  clean_prompt || { check "$name" "a clean prompt" "$(screen)"; return 1; }
  for key in "$@"; do
    case $key in
      Tab | Enter) T send-keys -t t "$key" ;;
      *) T send-keys -t t -l "$key" ;;
    esac
  done
  if wait_for "$pattern"; then
    check "$name" ok ok
  else
    check "$name" "a screen matching $pattern" "$(screen)"
  fi
}

wait_for '^PROMPT> ' || check "tmux: fish starts" "a prompt" "$(screen)"
fish_typed "tmux: an open double quote completes and is closed" '^PROMPT> korro "completion" @' 'korro "compl' Tab @
fish_typed "tmux: a closed double quote completes" '^PROMPT> korro "completion" @' 'korro "compl"' Tab @
fish_typed "tmux: \$HOME in the program word" '^PROMPT> \$HOME/bin/korro rebuild @' '$HOME/bin/korro re' Tab @

# Enter inside the quotes puts a line feed between a program and a korro path.
fish_typed "tmux: a line feed in the program word: TAB done" "korro' ran @" "'$TOUCH" Enter "$WORK/nowhere/korro' ran " Tab @
check "tmux: a line feed in the program word runs nothing" "" "$(cd "$FILES" && ls -d ran __complete 2>/dev/null)"
rm -f "$FILES/ran" "$FILES/__complete"

: >"$REQUESTS"
fish_typed "tmux: a line feed in an earlier word: TAB done" 'b" q@' "$STANDIN_BIN/korro build \"a" Enter 'b" q' Tab @
# The screen can show the "@" while the TAB's request is still on its way.
within 20 test -s "$REQUESTS"
check "tmux: a line feed in an earlier word stays in one word" \
  "request <__complete> <build> <a${NL}b> <q> active-help=0" "$(<"$REQUESTS")"

# --- state and insertion through the line editor ------------------------------------
# A series of TABs over every directive leaves the shell as it found it, and
# the values fish inserts, however hostile, reach korro on Enter as they were.
ANSWERS=$WORK/answers
answers_standin "$ANSWERS" "${DIRECTIVE_ANSWERS[@]}" \
  "subst${TAB}\$(touch ran)a\n\$(touch ran)b\n:4" \
  "blank${TAB}a b1\na b2\n:4" \
  "flag${TAB}one\n:4" \
  "marks${TAB};touch ran;\`touch ran\`'\"\n:4" \
  "env${TAB}KEY=v1\na=b c\n:4" \
  "tilde${TAB}~root\n:4" \
  "controls${TAB}one\tfirst \e]0;TITLED\a\e[31mRED\ntwo\tsecond \e[31mRED\n:4" \
  "help${TAB}_activeHelp_ \e]0;HELPED\a\e[31mHELP\nbuild\nbuilt\n:4"
STANDIN_LOG=$REQUESTS
SNAP_BEFORE=$WORK/before.txt
SNAP_AFTER=$WORK/after.txt
# enter LINE: LINE and Enter at a clean prompt; waits for the prompt after it.
enter() {
  clean_prompt && enter_line 'PROMPT> ' "$1"
}
# tabs: a round of TABs from a clean prompt.
tabs() {
  clean_prompt && tab_round C-x "$ANSWERS/korro"
}
# A first round loads what fish loads on its first completions.
tabs || check "tmux: the first round of TABs reaches the program" ok "$(screen)"
# A directory history to keep, and a failed command's status.
enter "cd docs; cd ..; sh -c 'exit 7'"
enter "snap $SNAP_BEFORE \$status; sh -c 'exit 7'"
tabs || check "tmux: the second round of TABs reaches the program" ok "$(screen)"
enter "snap $SNAP_AFTER \$status"
within 20 test -s "$SNAP_AFTER" || check "tmux: the state after the TABs is written" "a file" "$(screen)"
check "tmux: the status before the TABs" "last status: 7" "$(head -n 1 "$SNAP_BEFORE")"
check "tmux: TABs leave the state as it was" "" "$(diff "$SNAP_BEFORE" "$SNAP_AFTER" 2>&1)"
# The same leftovers after both rounds would look like no change: none at all.
check "tmux: no variable of the script's outlives a TAB" "" "$(grep '^variable __korro' "$SNAP_AFTER")"

: >"$REQUESTS"
# shellcheck disable=SC2034 # read by insert
PROMPT='PROMPT> '
insert "tmux: a command substitution in both values: the common part escaped" \
  "$ANSWERS/korro subst " "$ANSWERS/korro subst \\\$\\(touch\\ ran\\)"
insert "tmux: a blank in both values: the common part escaped" \
  "$ANSWERS/korro blank " "$ANSWERS/korro blank a\\ b"
insert "tmux: a flag part with quotes and a ';' stays in its quotes" \
  "$ANSWERS/korro flag \"--x'; touch ran; '=" "$ANSWERS/korro flag \"--x'; touch ran; '=one\" "
insert "tmux: a ';', backquotes and quotes in the one value" \
  "$ANSWERS/korro marks " "$ANSWERS/korro marks \\;touch\\ ran\\;\`touch\\ ran\`\\'\\\" "
check "tmux: Enter passed each inserted text to korro as one word" "\
request <subst> <\$(touch ran)> active-help=unset
request <blank> <a b> active-help=unset
request <flag> <--x'; touch ran; '=one> active-help=unset
request <marks> <;touch ran;\`touch ran\`'\"> active-help=unset" "$(grep -v '<__complete>' "$REQUESTS")"
check "tmux: nothing in the values ran" "" "$(cd "$FILES" && ls ran 2>/dev/null)"

# The flag part of a "--flag=value" word ends at its first "="; the value
# after it may hold more. fish never escapes a leading "~" that it inserts, so
# a value starting with one is offered only after a typed "\~" or quote,
# which keeps it literal.
: >"$REQUESTS"
insert "tmux: a flag value holding '=' follows the flag part" \
  "$ANSWERS/korro env --env=KEY=" "$ANSWERS/korro env --env=KEY=v1 "
insert "tmux: a flag value holding '=' and a blank follows the flag part" \
  "$ANSWERS/korro env --env=a=" "$ANSWERS/korro env --env=a=b\\ c "
insert "tmux: a value starting with '~' after a typed '\\~'" \
  "$ANSWERS/korro tilde \\~r" "$ANSWERS/korro tilde \\~root "
insert "tmux: a value starting with '~' in quotes" \
  "$ANSWERS/korro tilde '~" "$ANSWERS/korro tilde '~root' "
insert "tmux: a value starting with '~' is not inserted where fish would expand it" \
  "$ANSWERS/korro tilde " "$ANSWERS/korro tilde "
check "tmux: Enter passed each value to korro as offered" "\
request <env> <--env=KEY=v1> active-help=unset
request <env> <--env=a=b c> active-help=unset
request <tilde> <~root> active-help=unset
request <tilde> <~root> active-help=unset
request <tilde> active-help=unset" "$(grep -v '<__complete>' "$REQUESTS")"

# A single value with the no-space bit gets fish's blank; no second value is
# made up to keep it out, in the list or on the line.
fish_typed "tmux: no-space bit, a single value: each TAB inserts it alone" \
  'korro nospace build build build @' "$ANSWERS/korro nospace b" Tab Tab Tab @
check "tmux: no-space bit, a single value: no made-up value on the screen" "" "$(screen | grep -F 'build.')"

# Control characters in a description never reach the terminal, and an
# active-help line, which fish cannot show, is no value.
fish_typed "tmux: descriptions with control characters listed" 'one +.*two' "$ANSWERS/korro controls " Tab
check "tmux: a description cannot set the terminal's title" no \
  "$(T display-message -p -t t '#{pane_title}' | grep -q TITLED && echo yes || echo no)"
check "tmux: a description cannot colour the screen" "" "$(T capture-pane -e -p -t t | grep -F $'\e[31mRED')"
fish_typed "tmux: an active-help line is no value" 'built' "$ANSWERS/korro help " Tab
check "tmux: an active-help line is not shown" "" "$(screen | grep -e HELP -e _activeHelp_)"
check "tmux: an active-help line cannot set the terminal's title" no \
  "$(T display-message -p -t t '#{pane_title}' | grep -q HELPED && echo yes || echo no)"

finish
