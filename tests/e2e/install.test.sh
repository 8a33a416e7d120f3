#!/usr/bin/env bash
# `cmake --install` into a temporary DESTDIR, then each shell finds the installed
# completion by itself: interactive bash and zsh in tmux, fish by its autoload
# path. The manual page renders without warnings and lists every command.
# shellcheck source=SCRIPTDIR/lib.sh
source "$TESTS_DIR/e2e/lib.sh"
# shellcheck source=SCRIPTDIR/root_commands.sh
source "$TESTS_DIR/e2e/root_commands.sh"
posix_only "needs cmake --install and the POSIX shells"

BUILD_DIR=$(dirname "$KORRO")
PREFIX=/opt/korro
DEST=$E2E_ROOT/dest
ROOT=$DEST$PREFIX

if [[ ! -f $BUILD_DIR/cmake_install.cmake ]]; then
  echo "not ok - no build tree around $KORRO"
  exit 1
fi
for tool in tmux zsh fish groff man; do
  command -v "$tool" >/dev/null || {
    echo "not ok - $tool is not installed"
    exit 1
  }
done

begin_case "cmake --install puts every file in place"
if ! DESTDIR=$DEST cmake --install "$BUILD_DIR" --prefix "$PREFIX" >"$CASE_DIR/log" 2>&1; then
  fail "cmake --install failed"
  sed 's/^/    /' "$CASE_DIR/log" >&2
fi
[[ -x $ROOT/bin/korro ]] || fail "bin/korro is missing or not executable"
[[ -s $ROOT/share/man/man1/korro.1 ]] || fail "share/man/man1/korro.1 is missing"

# Each shell's installed file is what `korro completion <shell>` prints.
for shell in "${SHELL_NAMES[@]}"; do
  file=${SHELL_FILE[$shell]}
  begin_case "installed $shell script is the program's own"
  run completion "$shell"
  if [[ -f $ROOT/$file ]]; then
    compare_file "$file" "$ROOT/$file" <"$OUT"
  else
    fail "$file is missing"
  fi
done

# --- the manual page ---------------------------------------------------------------
MAN_PAGE=$ROOT/share/man/man1/korro.1

begin_case "man page: groff finds nothing to warn about"
groff -ww -man -z "$MAN_PAGE" >"$CASE_DIR/warnings" 2>&1
compare_file "groff warnings" "$CASE_DIR/warnings" ''

begin_case "man page: sections, every command of the help, the completion variables"
MANWIDTH=100 man -l "$MAN_PAGE" 2>"$CASE_DIR/man-errors" >"$CASE_DIR/page"
compare_file "man errors" "$CASE_DIR/man-errors" ''
run help
mapfile -t commands < <(sed -n '/^Available Commands:/,/^$/{/^  /s/^  \([^ ]*\).*/\1/p}' "$OUT")
((${#commands[@]} >= 6)) || fail "the help lists too few commands: ${commands[*]}"
sed 's/^ *//' "$CASE_DIR/page" >"$CASE_DIR/lines"
for line in NAME SYNOPSIS DESCRIPTION COMMANDS "EXIT STATUS" ENVIRONMENT FILES EXAMPLES \
  "${commands[@]}" "completion powershell" "korro shell [project] [branch] [flags]" \
  KORRO_COMPLETION_DESCRIPTIONS CLI_COMPLETION_DESCRIPTIONS KORRO_ACTIVE_HELP CLI_ACTIVE_HELP \
  BASH_COMP_DEBUG_FILE; do
  grep -qxF -- "$line" "$CASE_DIR/lines" || fail "the page lacks the line '$line'"
done

# --- the shells, through a terminal ------------------------------------------------
SESSION_HOME=$E2E_ROOT/session-home
mkdir -p "$SESSION_HOME"
TMUX_SOCKET=korro-install-$$
# shellcheck source=SCRIPTDIR/tmux.sh
source "$TESTS_DIR/e2e/tmux.sh"
trap 'T kill-server 2>/dev/null; rm -rf "$E2E_ROOT"' EXIT

# Starts SHELL_COMMAND in a fresh terminal whose PATH begins with the installed bin.
start_terminal() {
  fresh_server
  T new-session -d -s t -x 200 -y 50 env -i HOME="$SESSION_HOME" TERM=xterm \
    PATH="$ROOT/bin:$ORIG_PATH" XDG_DATA_DIRS="$ROOT/share:/usr/share" "$@"
}


BASH_RC=$E2E_ROOT/bashrc
cat >"$BASH_RC" <<'EOF'
PS1='PROMPT> '
bind 'set completion-query-items 0'
bind 'set page-completions off'
bind 'set bell-style none'
source /usr/share/bash-completion/bash_completion
EOF

begin_case "bash: the installed script loads on demand"
start_terminal bash --noprofile --rcfile "$BASH_RC" -i
wait_for '^PROMPT> ' || fail "bash did not start"
type_and_expect 'korro reb' Tab '@' -- 'korro rebuild @'
type_and_expect 'korro ' Tab Tab -- 'rebuild +\(Full rebuild with fresh container\)'
T send-keys -t t C-u 'complete -p korro' Enter
wait_for '^complete .* korro$' || fail "no completion is registered for korro"

ZSH_RC=$E2E_ROOT/zshrc
cat >"$ZSH_RC" <<EOF
PS1='PROMPT> '
fpath=($ROOT/${SHELL_FILE[zsh]%/*} \$fpath)
autoload -Uz compinit && compinit -u -d $E2E_ROOT/zcompdump
EOF

begin_case "zsh: compinit finds _korro on fpath"
start_terminal zsh -f -i
wait_for '[%#] *$' && T send-keys -t t "source $ZSH_RC" Enter
wait_for '^PROMPT> ' || fail "zsh did not start"
type_and_expect 'korro reb' Tab '@' -- 'korro rebuild @'
type_and_expect 'korro completion ' Tab -- 'powershell +-- Generate the autocompletion script for powershell'

begin_case "fish: vendor_completions.d of the prefix is on fish_complete_path and autoloads"
FISH_OUT=$CASE_DIR/fish
# shellcheck disable=SC2016 # fish code, expanded by fish
env -i HOME="$SESSION_HOME" PATH="$ROOT/bin:$ORIG_PATH" XDG_DATA_DIRS="$ROOT/share:/usr/share" \
  fish -c 'contains -- $argv[1] $fish_complete_path; or echo "not on fish_complete_path"
    complete --do-complete "korro reb"; complete --do-complete "korro completion p"' \
  "$ROOT/${SHELL_FILE[fish]%/*}" >"$FISH_OUT" 2>&1
compare_file "fish completions" "$FISH_OUT" <<EOF
rebuild${TAB}Full rebuild with fresh container
powershell${TAB}Generate the autocompletion script for powershell
EOF

finish
