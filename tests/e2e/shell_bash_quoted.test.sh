# Quoted words in an interactive bash (tmux), with bash-completion and the
# script from `korro completion bash`: a word in quotes or with backslashes
# completes on its text and keeps its quoting; file names in folders whose names
# hold what the shell treats specially are listed and inserted escaped, a line
# feed included; names that korro has listed from another folder are inserted
# escaped whether or not the current folder holds them; active help never
# writes a control character to the terminal.
# seconds: 90
source "$TESTS_DIR/shells/lib.sh"
require_program bash
require_program tmux
require_bash_completion

PROMPT='PROMPT> '
bash_rc_start '<(korro completion bash)' >"$WORK/bashrc"
TMUX_SOCKET=korro-bash-quoted-$$
# shellcheck source=SCRIPTDIR/tmux.sh
source "$TESTS_DIR/e2e/tmux.sh"
trap 'T kill-server 2>/dev/null; rm -rf "$WORK"' EXIT

# --- the folders ---------------------------------------------------------------
# Folders named with what the shell expands or removes, one file in each, and
# a folder with a line feed in its name.
# shellcheck disable=SC2016 # names, not expansions
SPECIAL_DIRS=('$(touch X)d' '`touch X`e' "q'uote" 'back\slash' 'do$HOME' '~tilde')
for i in "${!SPECIAL_DIRS[@]}"; do
  mkdir -p "$FILES/${SPECIAL_DIRS[i]}"
  touch "$FILES/${SPECIAL_DIRS[i]}/f$i"
done
mkdir -p "$FILES/new${NL}line" "$FILES/two/x${NL}y1" "$FILES/two/x${NL}y2"
touch "$FILES/new${NL}line/inside.txt"

# Names as a checkout or the program could list them: what expands or runs in
# an unquoted word, quotes, blanks, control characters, glob and history
# characters. Each lies alone in a folder of its own, away/N, which the stand-in
# names with the directory bit when asked by "korro dN".
# shellcheck disable=SC2016 # names, not expansions
HOSTILE_NAMES=(
  'y`id`' 'v$HOME' 'w$(id)'
  '$(>canary)' '`>canary`' '"$(>canary)"' '$((x[$(>canary)]))' '${x:=$(>canary)}'
  '>canary' '<(>canary)' $'a b\'c"d;$(touch canary)`touch canary`'
  'a b' "it's" 'say "hi"' 'back\slash' "tab${TAB}x" "new${NL}line" $'esc\e[31mred'
  '~tilde' '-dash' '#hash' 'semi;colon' 'a&b|c' 'star*?[x]' 'bang!x' '{a,b}' 'é日本'
)
ANSWERS=$WORK/answers
entries=()
for i in "${!HOSTILE_NAMES[@]}"; do
  mkdir -p "$FILES/away/$i/${HOSTILE_NAMES[i]}"
  entries+=("d$i${TAB}away/$i\n:16")
done
entries+=("help${TAB}_activeHelp_ \e[31mred\e]0;TITLE\a\nbuild\tdesc \e[32mgreen\nbuilt\n:4")
answers_standin "$ANSWERS" "${entries[@]}"

LOG=$WORK/standin.log
T new-session -d -s t -x 200 -y 50 -c "$FILES" env -i HOME="$HOME" TERM=xterm LC_ALL=C.UTF-8 \
  PATH="$REAL_BIN:$ORIG_PATH" STANDIN_LOG="$LOG" bash --noprofile --rcfile "$WORK/bashrc" -i
# Keys sent before the rc file has run would interrupt it.
wait_for '^PROMPT> $' 60 || check "bash starts" "a prompt" "$(screen)"

# A line that Enter left unfinished takes a Ctrl-C, and bash reads no key
# until it has drawn the prompt again.
clean_prompt() {
  T send-keys -t t C-u C-l
  wait_for '^PROMPT> $' 2 && return
  T send-keys -t t C-c
  wait_for '^PROMPT> $' || return
  T send-keys -t t C-l
  wait_for '^PROMPT> $'
}

# completes NAME TYPED EXPECTED [KEYS...]: at a clean prompt, types TYPED,
# KEYS (default one Tab) and the sentinel "@": the line must read EXPECTED@.
completes() {
  local name=$1 typed=$2 expected=$3
  shift 3
  (($# > 0)) || set -- Tab
  clean_prompt || { check "$name" "a clean prompt" "$(screen)"; return; }
  T send-keys -t t -l "$typed"
  T send-keys -t t "$@"
  T send-keys -t t -l @
  # bash reads the sentinel once the TAB is done.
  within 20 prompt_line_ends_in_sentinel || true
  check "$name" "$PROMPT$expected@" "$(prompt_line)"
}
prompt_line_ends_in_sentinel() { [[ $(prompt_line) == *@ ]]; }

no_canary() {
  check "$1: nothing ran" no "$([[ -e $FILES/canary || -e $FILES/X ]] && echo yes || echo no)"
  rm -f "$FILES/canary" "$FILES/X"
}

# --- a quoted word matches on its text (the real korro) ------------------------
# shellcheck disable=SC2016 # text as typed, for the shell under test
while IFS='|' read -r typed expected; do
  completes "quoted word: $typed" "$typed" "$expected"
done <<'EOF'
korro completion 'ba|korro completion 'bash' 
korro completion "ba|korro completion "bash" 
korro 're|korro 'rebuild' 
korro $'re|korro $'rebuild' 
korro completion ba\|korro completion bash 
korro completion b\a|korro completion bash 
korro comp'le|korro comp'letion' 
korro "completion" $'fi|korro "completion" $'fish' 
korro completion "bash" --no-d|korro completion "bash" --no-descriptions 
EOF

# --- file names with a line feed: completed whole, never split -------------------
# shellcheck disable=SC2016 # text as typed, for the shell under test
while IFS='|' read -r typed expected; do
  completes "line feed: $typed" "$typed" "$expected"
done <<'EOF'
korro build $'new\nline'/|korro build $'new\nline/inside.txt' 
korro build $'new\nl|korro build $'new\nline/'
korro build 'new|korro build 'new'$'\n''line/'
korro build "new|korro build "new"$'\n'"line/"
korro build new\|korro build $'new\nline'/
korro build $'two/x\ny|korro build $'two/x\ny
EOF
completes "line feed: a second TAB lists two names" "korro build \$'two/x\\ny" "korro build \$'two/x\\ny" Tab Tab
check "line feed: two names are listed whole" yes \
  "$(screen | grep -q '^two/x\\ny1/ *two/x\\ny2/ *$' && echo yes || screen)"

# --- file names under folders with special names (the real korro) -----------------
# The word's text is taken literally where its quoting says it is: escaped or
# single-quoted. A "$" or backquote the shell would expand gets no names, nor
# a $'...' with an escaped quote, whose end readline puts elsewhere.
# shellcheck disable=SC2016 # text as typed, for the shell under test
while IFS='|' read -r typed expected; do
  completes "literal folder: $typed" "$typed" "$expected"
  no_canary "literal folder: $typed"
done <<'EOF'
korro build \$\(touch\ X\)d/|korro build \$\(touch\ X\)d/f0 
korro build '$(touch X)d/|korro build '$(touch X)d/f0' 
korro build \`touch\ X\`e/|korro build \`touch\ X\`e/f1 
korro build "\`touch X\`e/|korro build "\`touch X\`e/f1" 
korro build q\'uote/|korro build q\'uote/f2 
korro build "q'uote/|korro build "q'uote/f2" 
korro build back\\slash/|korro build back\\slash/f3 
korro build 'back\slash/|korro build 'back\slash/f3' 
korro build 'do$HOME'/|korro build do\$HOME/f4 
korro build "do\$HOME/|korro build "do\$HOME/f4" 
korro build \~tilde/|korro build \~tilde/f5 
korro build '~tilde/|korro build '~tilde/f5' 
korro build "do$HOME/|korro build "do$HOME/
korro build "`touch X`e/|korro build "`touch X`e/
korro build $'q\'uo|korro build $'q\'uo
EOF

# --- names listed from another folder (the stand-in's directory bit) --------------
# The one name in away/N, inserted after a blank, a single and a double quote;
# Enter then hands it to the program as it is. The first three also lie in the
# current folder, where readline would find them, for a second round.
# The stand-in writes a record in pieces: the run is logged once its end is.
ran_with_words() { [[ $(sed 1d "$LOG") == *' active-help='* ]]; }
# hostile_dir NAME I OPENING SUFFIX: types "korro dI OPENING", TAB and Enter;
# the program must receive HOSTILE_NAMES[I] followed by SUFFIX.
hostile_dir() {
  local name=$1 i=$2 program=$ANSWERS/korro record
  clean_prompt || { check "$name" "a clean prompt" "$(screen)"; return; }
  : >"$LOG"
  T send-keys -t t -l "$program d$i $3"
  T send-keys -t t Tab
  within 20 grep -q '<__complete>' "$LOG"
  T send-keys -t t Enter
  within 20 ran_with_words
  record=$(sed 1d "$LOG")
  check "$name" "request <d$i> <${HOSTILE_NAMES[i]}$4> active-help=unset" "$record"
  no_canary "$name"
}
for i in "${!HOSTILE_NAMES[@]}"; do
  printf -v shown %q "${HOSTILE_NAMES[i]}"
  for opening in '' "'" '"'; do
    hostile_dir "from another folder, after '$opening': $shown" "$i" "$opening" ''
  done
done
for i in 0 1 2; do
  mkdir -p "$FILES/${HOSTILE_NAMES[i]}"
  printf -v shown %q "${HOSTILE_NAMES[i]}"
  hostile_dir "from another folder, also in this one: $shown" "$i" '' ''
  rmdir "$FILES/${HOSTILE_NAMES[i]}"
done

# --- active help and descriptions show control characters, never send them ---------
clean_prompt
T send-keys -t t -l "$ANSWERS/korro help buil"
T send-keys -t t Tab Tab
wait_for '^--$' || true
check "active help: an escape sequence is shown as text" yes \
  "$(screen | grep -qxF '^[[31mred^[]0;TITLE^G' && echo yes || screen)"
check "a description: an escape sequence is shown as text" yes \
  "$(screen | grep -qF '(desc ^[[32mgreen)' && echo yes || screen)"
check "active help: the terminal's title is unchanged" yes \
  "$([[ $(T display -p -t t '#{pane_title}') != TITLE ]] && echo yes)"
finish
