#!/usr/bin/env bash
# The README's install and completion lines, run as written by a user who is
# not root. The lines are read from README.md, so the text cannot drift from
# what is tested. A user made for the test builds a copy of the tree with the
# quick start's build line and installs it with the "From source" line; a part
# that starts with `sudo` runs as root, into a DESTDIR instead of /usr/local.
# Then, per shell, the "this session" and "every new session" lines, with what
# the README says that shell needs, make a new session complete korro.
# labels: slow
# seconds: 30
# shellcheck disable=SC2016 # backquotes and $ of the README's text, literal
# Before lib.sh gives the test a home of its own.
PWSH=$(command -v pwsh || printf '%s' "$HOME/.dotnet/tools/pwsh")
# shellcheck source=SCRIPTDIR/lib.sh
source "$TESTS_DIR/e2e/lib.sh"
posix_only "runs the README's Linux lines"

SOURCE_DIR=$(cd "$TESTS_DIR/.." && pwd)
README=$SOURCE_DIR/README.md

if (($(id -u) != 0)); then
  begin_case "${0##*/}"
  skip_case "makes a user of its own: needs root"
  finish
  exit
fi
for tool in useradd userdel runuser tmux zsh fish git make; do
  command -v "$tool" >/dev/null || {
    echo "not ok - $tool is not installed"
    exit 1
  }
done

# --- the README's lines ------------------------------------------------------------

# section TITLE: the lines of the README's section "## TITLE".
section() { awk -v title="## $1" '$0 == title { on = 1; next } /^## / { on = 0 } on' "$README"; }

# spans: the code spans of standard input, one a line, in order; a line break
# inside a span reads as a blank (as Markdown renders it), `\|` as `|`.
spans() { tr '\n' ' ' | sed 's/\\|/|/g' | grep -o '`[^`]*`' | sed 's/^`//; s/`$//'; }

# item LABEL: the text of the README's list item that starts with **LABEL:**,
# continuation lines included.
item() {
  awk -v label="- **$1:**" 'index($0, label) == 1 { on = 1; print; next }
    on && /^  / { print; next } { on = 0 }' "$README"
}

# row SHELL COLUMN: a cell of the completion table (2: this session, 3: every
# new session), its code span alone.
row() {
  section "Shell completion" | sed 's/\\|/\x01/g' |
    awk -F'|' -v shell="$1" -v col="$(($2 + 1))" '$2 == " " shell " " { print $col }' |
    tr '\001' '|' | sed 's/^ *`//; s/` *$//'
}

# one NAME VALUE: VALUE is a single line, else the README has changed shape.
one() {
  [[ -n $2 && $2 != *$'\n'* ]] && return 0
  fail "the README's $1 is not one line: '$2'"
  return 1
}

# --- the user ------------------------------------------------------------------------

BASE=$(mktemp -d /tmp/korro-readme.XXXXXX)
chmod 755 "$BASE"
USER_NAME=korro-readme-$$
USER_HOME=$BASE/home
DEST=$BASE/dest
# A user left by a run that was killed goes first.
while IFS=: read -r name _ _ _ _ home _; do
  [[ $name == korro-readme-* && ! -d /proc/${name#korro-readme-} ]] || continue
  userdel "$name" 2>/dev/null
  [[ $home == /tmp/korro-readme.*/home ]] && rm -rf "${home%/home}"
done </etc/passwd
TMUX_SOCKET=korro-readme-$$
# shellcheck source=SCRIPTDIR/tmux.sh
source "$TESTS_DIR/e2e/tmux.sh"
trap 'T kill-server 2>/dev/null; userdel "$USER_NAME" 2>/dev/null; rm -rf "$BASE" "$E2E_ROOT"' EXIT
# -m copies /etc/skel: the user gets Debian's start-up files for new users.
useradd -m -d "$USER_HOME" -s /bin/bash "$USER_NAME"
USER_PATH=$DEST/usr/local/bin:/usr/local/bin:/usr/bin:/bin
USER_ENV=(env -i HOME="$USER_HOME" USER="$USER_NAME" LOGNAME="$USER_NAME" PATH="$USER_PATH"
  LC_ALL=C.UTF-8 TERM=xterm)
SRC=$USER_HOME/korro

# as_user COMMAND: runs a shell command line as the user, in the copy of the tree.
as_user() {
  runuser -u "$USER_NAME" -- "${USER_ENV[@]}" CMAKE_BUILD_PARALLEL_LEVEL=2 \
    timeout -k 10 "$(scaled 300)" bash -c "cd ${SRC@Q} && $1"
}
# as_root COMMAND: the same as root, installing into DESTDIR.
as_root() {
  env -i HOME=/root PATH=/usr/local/bin:/usr/bin:/bin LC_ALL=C.UTF-8 DESTDIR="$DEST" \
    timeout -k 10 "$(scaled 300)" bash -c "cd ${SRC@Q} && $1"
}
# readme_line LINE: runs a README line: its `&&`-joined parts in turn, those
# that start with sudo as root, the others as the user; logs to the case.
readme_line() {
  local part rest=$1 runner
  while [[ -n $rest ]]; do
    part=${rest%% && *}
    rest=${rest#"$part"}
    rest=${rest# && }
    runner=as_user
    [[ $part == "sudo "* ]] && runner=as_root
    if ! "$runner" "${part#sudo }" >>"$CASE_DIR/log" 2>&1; then
      fail "'$part' failed"
      return 1
    fi
  done
}
show_log() { sed 's/^/    | /' "$CASE_DIR/log" | tail -n 30 >&2; }

# --- quick start and install ------------------------------------------------------

begin_case "quick start: the build line, as the user"
mkdir -p "$SRC"
git -C "$SOURCE_DIR" ls-files -z | (cd "$SOURCE_DIR" && xargs -0 cp --parents -t "$SRC")
chown -R "$USER_NAME:" "$SRC"
mapfile -t quick < <(section "Quick start" | awk '/^```sh$/ { on = 1; next } /^```$/ { exit } on')
[[ ${quick[0]:-} == "sudo apt-get "* ]] || fail "the quick start does not open with its apt line"
if one "quick start build line" "${quick[1]:-}"; then
  readme_line "${quick[1]}" || show_log
fi
grep -q '^Usage:' "$CASE_DIR/log" || fail "the build line did not end with korro's help"

begin_case "cmake --install right after the quick start's build of korro alone"
as_user "DESTDIR=${USER_HOME@Q}/quick cmake --install build" >"$CASE_DIR/log" 2>&1 || {
  fail "cmake --install failed"
  show_log
}
(cd "$USER_HOME/quick/usr/local" 2>/dev/null && find . -type f | sort) >"$CASE_DIR/files"
installed_files | compare_file "installed files" "$CASE_DIR/files"

begin_case "From source: the install line"
install_line=$(item "From source" | spans | head -n 1)
if one "install line" "$install_line"; then
  readme_line "$install_line" || show_log
fi
for file in bin/korro share/man/man1/korro.1 share/bash-completion/completions/korro; do
  [[ -s $DEST/usr/local/$file ]] || fail "$file was not installed"
done
# Only cmake's own list of what it installed may be root's.
root_files=$(find "$SRC" ! -user "$USER_NAME" ! -name install_manifest.txt)
[[ -z $root_files ]] || fail "root's install left files in the user's build: $root_files"
as_user 'korro --help' | grep -q '^Available Commands:' || fail "the installed korro does not run"

# --- completion ------------------------------------------------------------------

# new_terminal COMMAND...: a terminal running COMMAND as the user.
new_terminal() {
  fresh_server
  T new-session -d -s t -x 200 -y 50 runuser -u "$USER_NAME" -- "${USER_ENV[@]}" "$@"
}
# completes_build: at the shell's prompt, `korro b` and TAB give `korro build`.
completes_build() {
  wait_for "$1" 30 || { fail "no prompt"; screen | sed 's/^/    | /' >&2; return; }
  type_and_expect 'korro b' Tab '@' -- 'korro build @'
}
user_file() { runuser -u "$USER_NAME" -- "${USER_ENV[@]}" tee "$USER_HOME/$1" >/dev/null; }

begin_case "bash: every new session, with Debian's ~/.bashrc for new users"
readme_line "$(row bash 3)" || show_log
new_terminal bash -i
completes_build '\$ *$'

begin_case "bash: this session, with root's bashrc line for bash-completion"
bashrc_line=$(item bash | spans | grep '^source ')
rm -rf "$USER_HOME/.local/share/bash-completion"
if one "bashrc line" "$bashrc_line"; then
  printf "PS1='PROMPT> '\n%s\n" "$bashrc_line" | user_file rc.bash
  new_terminal bash --rcfile "$USER_HOME/rc.bash" -i
  wait_for '^PROMPT> ' && T send-keys -t t "$(row bash 2)" Enter
  completes_build '^PROMPT> *$'
fi

begin_case "zsh: every new session, with the ~/.zshrc lines"
readme_line "$(row zsh 3)" || show_log
# The spans of the zsh item that are lines for ~/.zshrc (not paths), in order.
mapfile -t zshrc < <(item zsh | spans | grep -v '^[~]/')
((${#zshrc[@]} == 2)) || fail "expected two ~/.zshrc lines, found: ${zshrc[*]}"
{
  echo "PS1='PROMPT> '"
  printf '%s\n' "${zshrc[@]}"
} | user_file .zshrc
new_terminal zsh -i
completes_build '^PROMPT> *$'

begin_case "zsh: this session, after compinit"
printf "PS1='PROMPT> '\n%s\n" "${zshrc[1]:-}" | user_file .zshrc
rm -rf "$USER_HOME/.zfunc" "$USER_HOME/.zcompdump"
new_terminal zsh -i
wait_for '^PROMPT> ' && T send-keys -t t "$(row zsh 2)" Enter
completes_build '^PROMPT> *$'

# fish completes without a terminal: complete --do-complete asks what TAB would.
begin_case "fish: this session and every new session"
as_user "fish -c $(printf %q "$(row fish 2); complete --do-complete 'korro b'")" >"$CASE_DIR/now" 2>&1
readme_line "$(row fish 3)" || show_log
as_user "fish -c $(printf %q "complete --do-complete 'korro b'")" >"$CASE_DIR/new" 2>&1
for when in now new; do
  grep -q "^build${TAB}" "$CASE_DIR/$when" || fail "fish ($when) does not offer build: $(cat "$CASE_DIR/$when")"
done

begin_case "PowerShell: every new session, into a missing profile and an existing one"
# pwsh runs as root, in a home of its own: a .NET tool of root's lives in
# root's home, which the user may not enter. The line's trap, a profile folder
# that does not exist yet, is the same for every user.
pwsh_home=$BASE/pwsh-home
mkdir -p "$pwsh_home"
pwsh_run() { env -i HOME="$pwsh_home" PATH="$USER_PATH" LC_ALL=C.UTF-8 "$PWSH" -NoLogo -Command "$1"; }
profile=$pwsh_home/.config/powershell/Microsoft.PowerShell_profile.ps1
if [[ ! -x $PWSH ]]; then
  fail "pwsh is not installed (scripts/install-pwsh.sh installs it)"
else
  line=$(row PowerShell 3)
  pwsh_run "$line" >>"$CASE_DIR/log" 2>&1 || { fail "the line failed"; show_log; }
  pwsh_run '(TabExpansion2 "korro b" 7).CompletionMatches.CompletionText' >"$CASE_DIR/new" 2>&1
  grep -q '^build' "$CASE_DIR/new" || fail "a new session does not offer build: $(cat "$CASE_DIR/new")"
  # Run again on a profile that holds something: that stays.
  printf '$korroKept = 1\n' >"$profile"
  pwsh_run "$line" >>"$CASE_DIR/log" 2>&1
  grep -qx '$korroKept = 1' "$profile" || fail "the line emptied an existing profile"
fi

finish
