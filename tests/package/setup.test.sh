#!/usr/bin/env bash
# The Windows installer under wine, in a fresh prefix: a silent install puts
# korro on the user's PATH and into Apps & features, a silent uninstall takes
# all of it away again; a long user PATH comes back byte for byte, a second
# install adds no second entry, /D= takes a folder with a blank, and a PATH the
# helper cannot edit is left as it was. An install that fails, whatever the
# reason (a folder it cannot write, korro running, a folder that cannot be a
# PATH entry, a folder of the user's own), changes no file, PATH or key; and
# an entry the user had on PATH stays there after uninstall. The same folder
# by another name (a link, another case) is an upgrade in place; a file held
# open (hold_files.c) fails an upgrade, a move or an uninstall, which then
# changes nothing; two installers at once leave one whole install; a /D= that
# cannot be used as written is refused; an uninstaller without its own Apps &
# features entry removes nothing; folders the user made stay.
#
#   SETUP=korro-VERSION-win64-setup.exe PATHEDIT=pathedit.exe ZIP_DIR=DIR \
#     bash tests/package/setup.test.sh
#
# ZIP_DIR holds the unpacked .zip's files: the installed ones must be the same.
# Runs scripts/suites/package.sh (about three minutes); wine, perl, iconv,
# x86_64-w64-mingw32-gcc-posix and chattr (as root: it makes folders
# unwritable, which permissions do not for root) are needed.
set -u
# shellcheck source=SCRIPTDIR/../../scripts/lib/limits.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/limits.sh"
# shellcheck source=SCRIPTDIR/../../scripts/lib/wine_layout.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/wine_layout.sh"
restart_with_fixed_layout "$0" "$@"
: "${SETUP:?SETUP must name the installer}" "${PATHEDIT:?PATHEDIT must name pathedit.exe}"
: "${ZIP_DIR:?ZIP_DIR must name the unpacked .zip}"

for file in "$SETUP" "$PATHEDIT" "$ZIP_DIR/korro.exe"; do
  [[ -f $file ]] || {
    echo "not ok - $file is missing"
    exit 1
  }
done
# Absolute: the tests run elsewhere, and Windows programs get Z:\ paths.
SETUP=$(realpath "$SETUP") PATHEDIT=$(realpath "$PATHEDIT") ZIP_DIR=$(realpath "$ZIP_DIR")
TEST_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
VERSION=$(basename "$SETUP")
VERSION=${VERSION#korro-}
VERSION=${VERSION%-win64-setup.exe}
ENV_KEY='HKCU\Environment'
APP_KEY='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\korro'
FILES=(LICENSE korro.exe korro.ps1 uninstall.exe)

WORK=$(mktemp -d "${TMPDIR:-/tmp}/korro-setup.XXXXXX")
export WINEPREFIX=$WORK/prefix WINEDEBUG=-all LC_ALL=C.UTF-8
export WINEDLLOVERRIDES='mscoree,mshtml=;winemenubuilder.exe=d'
# The PATH under test is the registry's alone.
unset DISPLAY WAYLAND_DISPLAY WINEPATH
# Folders made unwritable (chattr +i), korro's standard input held open,
# hold_files.exe's standard input.
IMMUTABLE=()
HOLDER=
FILES_HOLDER=
cleanup() {
  [[ -z $HOLDER ]] || kill "$HOLDER" 2>/dev/null
  [[ -z $FILES_HOLDER ]] || kill "$FILES_HOLDER" 2>/dev/null
  ((${#IMMUTABLE[@]} == 0)) || chattr -i "${IMMUTABLE[@]}"
  wineserver -k </dev/null >/dev/null 2>&1
  rm -rf "$WORK"
}
trap cleanup EXIT

# --- cases ----------------------------------------------------------------------

CASE=
CASE_OK=1
FAILED=0

end_case() {
  [[ -n $CASE ]] || return 0
  if ((CASE_OK)); then echo "ok - $CASE"; else echo "not ok - $CASE"; fi
  ((CASE_OK)) || FAILED=$((FAILED + 1))
  CASE=
}

begin_case() {
  end_case
  CASE=$1
  CASE_OK=1
}

fail() {
  CASE_OK=0
  printf '  FAIL [%s]: %s\n' "$CASE" "$1" >&2
}

# same WHAT EXPECTED ACTUAL
same() {
  [[ $2 == "$3" ]] && return 0
  fail "$1 differs"
  diff -u --label expected --label actual <(printf '%s\n' "$2") <(printf '%s\n' "$3") |
    cut -c 1-300 | sed 's/^/    /' >&2
}

# --- wine -----------------------------------------------------------------------

# win PROGRAM [ARG...]: runs a Windows program; a hang fails, it does not stall.
win() { timeout -k 10 "$(scaled 120)" wine "$@" </dev/null; }

# A Linux file as Windows programs name it.
win_path() { printf 'Z:%s' "${1//\//\\}"; }

# A Windows folder as a Linux path.
unix_path() { winepath -u "$1" 2>/dev/null; }

# run_bat LINE: runs LINE as cmd.exe reads it from a batch file, so that the
# program gets that command line verbatim (/D= must not be quoted; a '%' is
# doubled, as a batch file needs); STATUS is the line's exit status.
run_bat() {
  printf '@%s\r\n@exit /b %%errorlevel%%\r\n' "${1//%/%%}" >"$WORK/run.bat"
  win cmd /c "$(win_path "$WORK/run.bat")" >/dev/null 2>&1
  STATUS=$?
}

install_silently() {
  win "$SETUP" /S >/dev/null 2>&1
  STATUS=$?
  ((STATUS == 0)) || fail "the silent install failed with exit status $STATUS"
}

# --- registry -------------------------------------------------------------------

# reg_values KEY: NAME=VALUE lines of the key's values, read from `reg export`:
# strings as TYPE:TEXT (sz, expand_sz; a missing final NUL is said), other
# types as regedit writes them. Prints nothing when the key is missing.
reg_values() {
  local file=$WORK/export.reg
  rm -f "$file"
  win reg export "$1" "$(win_path "$file")" /y >/dev/null 2>&1 || return 0
  iconv -f UTF-16LE -t UTF-8 "$file" | perl -CO -MEncode -0777 -ne '
    s/\\\r?\n\s*//g;
    for (split /\r?\n/) {
      next unless /^"((?:[^"\\]|\\.)*)"=(.*)$/;
      my ($name, $data) = ($1, $2);
      if ($data =~ /^"((?:[^"\\]|\\.)*)"$/) {
        (my $text = $1) =~ s/\\(.)/$1/g;
        print "$name=sz:", decode("UTF-8", $text), "\n";
      } elsif ($data =~ /^hex\(2\):([0-9a-f,]*)$/) {
        my $bytes = pack "H*", $1 =~ s/,//gr;
        my $ended = substr($bytes, -2) eq "\0\0";
        $bytes = substr($bytes, 0, -2) if $ended;
        print "$name=expand_sz:", decode("UTF-16LE", $bytes), $ended ? "" : " (no final NUL)", "\n";
      } else {
        print "$name=$data\n";
      }
    }'
}

# The user's Path as NAME=TYPE:TEXT, or nothing when there is none.
user_path() { reg_values "$ENV_KEY" | grep '^Path='; }

set_user_path() {
  win reg add "$ENV_KEY" /v Path /t "$1" /d "$2" /f >/dev/null 2>&1 || fail "reg add $1 failed"
}

# The Apps & features values an install into FOLDER writes; ADDED (default 1)
# records whether it added FOLDER to PATH, CREATED (default FOLDER) the
# topmost folder it made. The size is that of the files in FOLDER, in KiB.
app_values() {
  local folder=$1 added=${2:-1} created=${3-$1} bytes
  bytes=$(cd "$(unix_path "$folder")" && cat "${FILES[@]}" | wc -c)
  printf '%s\n' "CreatedFolder=sz:$created" "DisplayIcon=sz:$folder\\korro.exe" \
    "DisplayName=sz:korro" "DisplayVersion=sz:$VERSION" \
    "EstimatedSize=dword:$(printf %08x $(((bytes + 1023) / 1024)))" \
    "InstallLocation=sz:$folder" "NoModify=dword:00000001" "NoRepair=dword:00000001" \
    "PathEntryAdded=dword:0000000$added" "Publisher=sz:Korro" \
    "QuietUninstallString=sz:\"$folder\\uninstall.exe\" /S" \
    "UninstallString=sz:\"$folder\\uninstall.exe\""
}

# --- installed files ------------------------------------------------------------

# expect_installed FOLDER: korro's files, the same as the .zip's, and nothing else.
expect_installed() {
  local dir name
  dir=$(unix_path "$1")
  same "files in $1" "$(printf '%s\n' "${FILES[@]}")" "$(ls "$dir" 2>&1)"
  for name in "${FILES[@]:0:3}"; do
    cmp -s "$ZIP_DIR/$name" "$dir/$name" || fail "$name is not the .zip's"
  done
}

app_key_gone() { ! win reg query "$APP_KEY" >/dev/null 2>&1; }

# Whether the copy of itself that an uninstaller starts (%TEMP%\~nsuN.tmp\Un.exe)
# runs in this prefix: it holds the installers' lock until it ends.
uninstaller_gone() {
  local pid
  for pid in $(pgrep -f '~nsu.*Un'); do
    grep -qzx "WINEPREFIX=$WINEPREFIX" "/proc/$pid/environ" 2>/dev/null && return 1
  done
  return 0
}

# Waits for the uninstaller's copy (NSIS's uninstaller runs a copy of itself
# and returns at once) to delete the Apps & features key, its last step, and
# to end.
wait_uninstalled() {
  within 90 app_key_gone || fail "the uninstall did not end within $(scaled 90) s"
  within 30 uninstaller_gone || fail "the uninstaller still runs after $(scaled 30) s"
}

# uninstall QUIET_UNINSTALL_STRING: runs the registered command line, and
# waits for the uninstall to end.
uninstall() {
  run_bat "$1"
  ((STATUS == 0)) || fail "the uninstaller failed with exit status $STATUS"
  wait_uninstalled
}

# --- what a failed install must leave alone -------------------------------------

# state: what an install may change: PATH, Apps & features, and the folders
# and files on C: (their bytes), without Windows' own and the temporary ones.
state() {
  reg_values "$ENV_KEY"
  reg_values "$APP_KEY"
  local entry
  (cd "$WINEPREFIX/drive_c" && find . \( -path ./windows -o -name Temp \) -prune -o -print) |
    LC_ALL=C sort | while IFS= read -r entry; do
    if [[ -f $WINEPREFIX/drive_c/$entry ]]; then
      printf '%s %s\n' "$(sha256sum <"$WINEPREFIX/drive_c/$entry" | cut -c 1-64)" "$entry"
    else
      printf 'folder %s\n' "$entry"
    fi
  done
}

# refused WHAT STATUS [ARGS]: a silent install with ARGS (/D=… last) ends with
# exit status STATUS and changes nothing.
refused() {
  local before
  before=$(state)
  run_bat "\"$(win_path "$SETUP")\" /S${3:+ $3}"
  ((STATUS == $2)) || fail "$1: the install ended with exit status $STATUS, expected $2"
  same "$1: PATH, Apps & features and the files" "$before" "$(state)"
}

# unwritable FOLDER: makes the Windows FOLDER (made if need be) unwritable,
# until the test ends or writable.
unwritable() {
  local dir
  dir=$(unix_path "$1")
  if mkdir -p "$dir" && chattr +i "$dir"; then
    IMMUTABLE+=("$dir")
  else
    fail "chattr +i $dir failed"
  fi
}

writable() {
  chattr -i "${IMMUTABLE[@]}" || fail "chattr -i failed"
  IMMUTABLE=()
}

# start_korro FOLDER: runs FOLDER's korro.exe until stop_korro: a korro shell
# whose ssh, a copy of cmd.exe, waits on a standard input held open.
start_korro() {
  mkdir -p "$WORK/ssh"
  cp "$WINEPREFIX/drive_c/windows/system32/cmd.exe" "$WORK/ssh/ssh.exe"
  rm -f "$WORK/korro.in"
  mkfifo "$WORK/korro.in"
  : >"$WORK/korro.out"
  WINEPATH=$(win_path "$WORK/ssh") timeout -k 10 "$(scaled 300)" \
    wine "$(unix_path "$1")/korro.exe" shell web main <"$WORK/korro.in" >"$WORK/korro.out" 2>&1 &
  KORRO=$!
  sleep infinity >"$WORK/korro.in" &
  HOLDER=$!
  # cmd.exe's prompt: ssh runs, and korro waits for it.
  within 60 grep -q '>' "$WORK/korro.out" || fail "korro shell did not start: $(cat "$WORK/korro.out")"
}

stop_korro() {
  kill "$HOLDER"
  HOLDER=
  wait "$KORRO"
}

# hold SHARE FILE...: holds the Windows FILEs open (hold_files.c, SHARE read or
# read-write) until release.
hold() {
  rm -f "$WORK/hold.in"
  mkfifo "$WORK/hold.in"
  : >"$WORK/hold.out"
  timeout -k 10 "$(scaled 300)" wine "$HOLD_FILES" "$@" <"$WORK/hold.in" >"$WORK/hold.out" 2>&1 &
  HELD=$!
  sleep infinity >"$WORK/hold.in" &
  FILES_HOLDER=$!
  within 60 grep -q held "$WORK/hold.out" || fail "hold_files did not hold $*: $(cat "$WORK/hold.out")"
}

release() {
  kill "$FILES_HOLDER"
  FILES_HOLDER=
  wait "$HELD"
}

# install_into FOLDER: a silent install into FOLDER that must succeed.
install_into() {
  run_bat "\"$(win_path "$SETUP")\" /S /D=$1"
  ((STATUS == 0)) || fail "the install into $1 ended with exit status $STATUS"
}

# uninstall_in_place FOLDER STATUS: FOLDER's uninstaller run in place (_?=),
# which gives its own exit status, expected to be STATUS.
uninstall_in_place() {
  run_bat "\"$1\\uninstall.exe\" /S _?=$1"
  ((STATUS == $2)) || fail "the uninstall in $1 ended with exit status $STATUS, expected $2"
}

# A user PATH of more than 5,000 characters, longer than NSIS's strings: %VAR%
# references, an empty entry, blanks, non-ASCII, and a trailing ';'.
long_path() {
  local path='%USERPROFILE%\bin;;C:\Program Files\Git\cmd;D:\outils\café;' i=0
  while ((${#path} < 5000)); do
    path+="C:\\Tools\\tool-$i;%LOCALAPPDATA%\\Programs\\app $i\\bin;"
    i=$((i + 1))
  done
  printf '%s' "$path"
}

# --- the prefix -----------------------------------------------------------------

mkdir -p "$WINEPREFIX"
HOLD_FILES=$WORK/hold_files.exe
x86_64-w64-mingw32-gcc-posix -municode -O2 -o "$HOLD_FILES" "$TEST_DIR/hold_files.c" || {
  echo "not ok - hold_files.c does not build"
  exit 1
}
# cmd.exe looks in the current folder first: one with nothing in it.
cd "$WORK" || exit 1
# A persistent server, started with every stream on /dev/null (wine's
# background processes would otherwise hold the caller's pipes open).
wineserver -p </dev/null >/dev/null 2>&1
timeout -k 10 "$(scaled 300)" wineboot -i </dev/null >/dev/null 2>&1
LOCAL_APP_DATA=$(win cmd /c 'echo %LOCALAPPDATA%' | tr -d '\r')
DEFAULT_DIR=$LOCAL_APP_DATA\\Programs\\korro
if [[ $LOCAL_APP_DATA != [A-Z]:\\* ]]; then
  echo "not ok - no %LOCALAPPDATA% in the fresh prefix: $LOCAL_APP_DATA"
  exit 1
fi

# The topmost folder the first install makes: Programs too, when it is new.
DEFAULT_MADE=$DEFAULT_DIR
[[ -d $(unix_path "$LOCAL_APP_DATA\\Programs") ]] || DEFAULT_MADE=$LOCAL_APP_DATA\\Programs

# --- tests ----------------------------------------------------------------------

begin_case "the installer asks for no administrator rights"
grep -aq 'requestedExecutionLevel level="asInvoker"' "$SETUP" ||
  fail "its manifest does not run it as the invoking user"

begin_case "a silent install puts korro on the user's PATH, and a new console finds it"
ENV_BEFORE=$(reg_values "$ENV_KEY")
install_silently
expect_installed "$DEFAULT_DIR"
same "the user's Path" "Path=expand_sz:$DEFAULT_DIR" "$(user_path)"
help=$(win cmd /c korro --help 2>&1)
[[ $help == *"Available Commands:"* ]] || fail "cmd /c korro --help: ${help:0:300}"

begin_case "Apps & features lists korro, and korro.exe says its name and version"
same "$APP_KEY" "$(app_values "$DEFAULT_DIR" 1 "$DEFAULT_MADE")" "$(reg_values "$APP_KEY")"
# The version resource's strings, UTF-16 and padded to four bytes.
for pair in "ProductName=korro" "ProductVersion=$VERSION" "FileVersion=$VERSION"; do
  PAIR=$pair perl -0777 -MEncode -ne '
    my ($name, $value) = map { quotemeta encode("UTF-16LE", $_) } split /=/, $ENV{PAIR};
    exit !/$name(?:\0\0)+$value\0\0/' "$(unix_path "$DEFAULT_DIR")/korro.exe" ||
    fail "korro.exe has no version string $pair"
done

begin_case "a silent uninstall leaves no file, key or PATH entry"
uninstall "\"$DEFAULT_DIR\\uninstall.exe\" /S"
[[ ! -e $(unix_path "$DEFAULT_DIR") ]] || fail "$DEFAULT_DIR is still there"
same "$APP_KEY" "" "$(reg_values "$APP_KEY")"
same "$ENV_KEY" "$ENV_BEFORE" "$(reg_values "$ENV_KEY")"

begin_case "a 5,000-character PATH: installed twice, one entry; uninstalled, the same bytes"
LONG_PATH=$(long_path)
set_user_path REG_EXPAND_SZ "$LONG_PATH"
ENV_BEFORE=$(reg_values "$ENV_KEY")
same "the user's Path as set" "Path=expand_sz:$LONG_PATH" "$(user_path)"
install_silently
ENV_INSTALLED=$(reg_values "$ENV_KEY")
same "the user's Path" "Path=expand_sz:$LONG_PATH$DEFAULT_DIR;" "$(user_path)"
install_silently
same "$ENV_KEY after a second install" "$ENV_INSTALLED" "$(reg_values "$ENV_KEY")"
expect_installed "$DEFAULT_DIR"
uninstall "\"$DEFAULT_DIR\\uninstall.exe\" /S"
same "$ENV_KEY" "$ENV_BEFORE" "$(reg_values "$ENV_KEY")"

begin_case "/D= installs into a folder with a blank, moving the install there"
install_silently
BLANK_DIR='C:\My Tools\korro'
run_bat "\"$(win_path "$SETUP")\" /S /D=$BLANK_DIR"
((STATUS == 0)) || fail "the install with /D= failed with exit status $STATUS"
expect_installed "$BLANK_DIR"
[[ ! -e $(unix_path "$DEFAULT_DIR") ]] || fail "the old folder $DEFAULT_DIR is still there"
same "the user's Path" "Path=expand_sz:$LONG_PATH$BLANK_DIR;" "$(user_path)"
same "$APP_KEY" "$(app_values "$BLANK_DIR" 1 'C:\My Tools')" "$(reg_values "$APP_KEY")"

begin_case "uninstalling from a folder with a blank keeps the user's own file there"
touch "$(unix_path "$BLANK_DIR")/notes.txt"
uninstall "\"$BLANK_DIR\\uninstall.exe\" /S"
same "files left in $BLANK_DIR" "notes.txt" "$(ls "$(unix_path "$BLANK_DIR")" 2>&1)"
same "$APP_KEY" "" "$(reg_values "$APP_KEY")"
same "$ENV_KEY" "$ENV_BEFORE" "$(reg_values "$ENV_KEY")"

begin_case "a Path that is not text stays as it is, and the installers say so"
install_silently
set_user_path REG_BINARY 4b6f72726f
refused "an upgrade" 2
# In place (_?=), so that the uninstaller's own exit status comes back; it
# stops before removing anything, for another try.
before=$(state)
run_bat "\"$DEFAULT_DIR\\uninstall.exe\" /S _?=$DEFAULT_DIR"
((STATUS == 2)) || fail "the uninstall ended with exit status $STATUS, expected 2"
same "PATH, Apps & features and the files after the uninstall" "$before" "$(state)"
message=$(win "$PATHEDIT" remove "$DEFAULT_DIR" 2>&1)
STATUS=$?
((STATUS == 1)) || fail "pathedit ended with exit status $STATUS, expected 1"
[[ $message == *"is unchanged: the value is not text"* ]] || fail "pathedit said: $message"
set_user_path REG_EXPAND_SZ 'C:\Tools'

begin_case "an install that cannot write its files fails and changes nothing"
uninstall "\"$DEFAULT_DIR\\uninstall.exe\" /S"
unwritable 'C:\ro'
refused "a first install" 2 '/D=C:\ro\korro'
install_silently
refused "a move" 2 '/D=C:\ro\korro'
unwritable "$DEFAULT_DIR"
refused "an upgrade in place" 2
writable

begin_case "korro.exe running: an upgrade and an uninstall fail and change nothing"
# The installed korro.exe differs from the installer's, as an older one would.
printf 'old' >>"$(unix_path "$DEFAULT_DIR")/korro.exe"
start_korro "$DEFAULT_DIR"
refused "an upgrade" 2
before=$(state)
run_bat "\"$DEFAULT_DIR\\uninstall.exe\" /S _?=$DEFAULT_DIR"
((STATUS == 2)) || fail "the uninstall ended with exit status $STATUS, expected 2"
same "PATH, Apps & features and the files after the uninstall" "$before" "$(state)"
stop_korro
install_silently
expect_installed "$DEFAULT_DIR"

begin_case "a folder with ';' or '%' is refused before anything is written"
for folder in 'C:\a;b\korro' 'C:\p%USERNAME%q\korro'; do
  refused "$folder" 2 "/D=$folder"
  before=$(state)
  win "$PATHEDIT" add "$folder" >/dev/null 2>&1
  STATUS=$?
  ((STATUS == 2)) || fail "pathedit add $folder ended with exit status $STATUS, expected 2"
  # What older installers wrote there can still be uninstalled.
  message=$(win "$PATHEDIT" remove "$folder" 2>&1)
  STATUS=$?
  ((STATUS == 0)) || fail "pathedit remove $folder ended with exit status $STATUS: $message"
  same "PATH, Apps & features and the files after pathedit" "$before" "$(state)"
done

begin_case "a folder the user had on PATH stays there, through a move and an uninstall"
uninstall "\"$DEFAULT_DIR\\uninstall.exe\" /S"
MY_BIN='C:\Users\Public\bin'
mkdir -p "$(unix_path "$MY_BIN")"
set_user_path REG_EXPAND_SZ "C:\\Tools;$MY_BIN"
ENV_BEFORE=$(reg_values "$ENV_KEY")
run_bat "\"$(win_path "$SETUP")\" /S /D=$MY_BIN"
((STATUS == 0)) || fail "the install into $MY_BIN ended with exit status $STATUS"
same "$ENV_KEY" "$ENV_BEFORE" "$(reg_values "$ENV_KEY")"
install_silently
same "$APP_KEY after a second install" "$(app_values "$MY_BIN" 0 '')" "$(reg_values "$APP_KEY")"
run_bat "\"$(win_path "$SETUP")\" /S /D=$DEFAULT_DIR"
((STATUS == 0)) || fail "the move to $DEFAULT_DIR ended with exit status $STATUS"
same "the user's Path" "Path=expand_sz:C:\\Tools;$MY_BIN;$DEFAULT_DIR" "$(user_path)"
uninstall "\"$DEFAULT_DIR\\uninstall.exe\" /S"
same "$ENV_KEY" "$ENV_BEFORE" "$(reg_values "$ENV_KEY")"

begin_case "a folder holding files of the user's own: a silent install refuses it"
mkdir -p "$(unix_path "$MY_BIN")"
printf 'my own licence\n' >"$(unix_path "$MY_BIN")/LICENSE"
refused "a first install" 2 "/D=$MY_BIN"
install_silently
refused "a move" 2 "/D=$MY_BIN"

begin_case "a move takes away the empty folders the install made"
run_bat "\"$(win_path "$SETUP")\" /S /D=C:\Made\by\korro"
((STATUS == 0)) || fail "the install ended with exit status $STATUS"
same "$APP_KEY" "$(app_values 'C:\Made\by\korro' 1 'C:\Made')" "$(reg_values "$APP_KEY")"
run_bat "\"$(win_path "$SETUP")\" /S /D=$DEFAULT_DIR"
((STATUS == 0)) || fail "the move ended with exit status $STATUS"
[[ ! -e $(unix_path 'C:\Made') ]] || fail "C:\Made is still there"
expect_installed "$DEFAULT_DIR"

begin_case "a folder by another name: through a link, an upgrade in place or a new folder by its final path; . and a final dot refused"
uninstall "\"$DEFAULT_DIR\\uninstall.exe\" /S"
set_user_path REG_EXPAND_SZ 'C:\Tools'
install_into 'C:\Apps\korro'
ln -s Apps "$WINEPREFIX/drive_c/Link"
INSTALLED=$(state)
install_into 'C:\Link\korro'
same "PATH, Apps & features and the files after an upgrade through C:\\Link" "$INSTALLED" "$(state)"
for folder in 'C:\Apps\.\korro' 'C:\Apps\korro.' 'C:\Apps\korro ' 'C:\Link\..\Apps\korro'; do
  refused "$folder" 2 "/D=$folder"
done
# A new folder through the link is recorded by its final path.
install_into 'C:\Link\other'
same "$APP_KEY" "$(app_values 'C:\Apps\other')" "$(reg_values "$APP_KEY")"
same "the user's Path" 'Path=expand_sz:C:\Tools;C:\Apps\other' "$(user_path)"
install_into 'C:\Apps\korro'

begin_case "an upgrade that cannot replace a file (held open, read-only) fails and changes nothing"
printf 'old' >>"$(unix_path 'C:\Apps\korro')/korro.exe"
for name in korro.exe korro.ps1; do
  hold read-write "C:\\Apps\\korro\\$name"
  refused "$name held" 2
  release
done
# A read-only file can be renamed, so it is replaced, and nothing is left.
chmod a-w "$(unix_path 'C:\Apps\korro')/korro.ps1"
install_into 'C:\Apps\korro'
expect_installed 'C:\Apps\korro'

begin_case "two installers at once: one installs, the other says so; the install stays whole"
INSTALLED=$(state)
overlapped=0
for round in $(seq 20); do
  win "$SETUP" /S /D='C:\Apps\korro' >/dev/null 2>&1 &
  first=$!
  win "$SETUP" /S /D='C:\Apps\korro' >/dev/null 2>&1
  second=$?
  wait "$first"
  statuses="$? $second"
  case $statuses in
    "0 0") ;;
    "0 2" | "2 0") overlapped=$((overlapped + 1)) ;;
    *) fail "round $round: exit statuses $statuses" ;;
  esac
  same "round $round: PATH, Apps & features and the files" "$INSTALLED" "$(state)"
done
# Whether the rounds overlapped at all: in the others one ran after the other.
echo "  $overlapped of 20 rounds: the second installer was refused" >&2

begin_case "a /D= that is not a folder korro can own is refused, not replaced by another"
printf 'a file\n' >"$(unix_path 'C:\Apps')/notes"
for folder in "C:\\" "G:\\" 'G:' '\\server\share\korro' '\\localhost\C$\Apps\korro' korro \
  'C:korro' '\Apps\korro' 'C:/Apps/korro' 'C:\Apps\notes' 'C:\Apps\k*o' 'C:\Apps\k"o' \
  'C:\Apps\k^<o' 'C:\Apps\k^|o' 'C:\Apps\NUL'; do
  refused "/D=$folder" 2 "/D=$folder"
done

begin_case "an uninstaller run in place (_?=) leaves itself; a new install takes the folder, a second run removes nothing"
uninstall_in_place 'C:\Apps\korro' 0
app_key_gone || fail "the Apps & features key is still there"
same "files left in C:\\Apps\\korro" uninstall.exe "$(ls "$(unix_path 'C:\Apps\korro')" 2>&1)"
install_into 'C:\Apps\korro'
expect_installed 'C:\Apps\korro'
# The folder was there before this install: it stays, empty.
uninstall "\"C:\\Apps\\korro\\uninstall.exe\" /S"
same "files left in C:\\Apps\\korro" "" "$(ls "$(unix_path 'C:\Apps\korro')" 2>&1)"
# A folder of the user's, on PATH before: the leftover keeps its hands off it.
mkdir -p "$(unix_path "$MY_BIN")"
rm -f "$(unix_path "$MY_BIN")"/*
set_user_path REG_EXPAND_SZ "C:\\Tools;$MY_BIN"
install_into "$MY_BIN"
uninstall_in_place "$MY_BIN" 0
before=$(state)
uninstall_in_place "$MY_BIN" 2
same "PATH, Apps & features and the files after the second run" "$before" "$(state)"
rm "$(unix_path "$MY_BIN")/uninstall.exe"

begin_case "a file held open: the uninstall and a move fail, keep the install whole and registered"
install_into 'C:\Apps\korro'
INSTALLED=$(state)
for name in LICENSE korro.ps1; do
  hold read "C:\\Apps\\korro\\$name"
  uninstall_in_place 'C:\Apps\korro' 2
  same "PATH, Apps & features and the files after the uninstall" "$INSTALLED" "$(state)"
  # As Apps & features runs it: its exit status comes too early to tell.
  run_bat "\"C:\\Apps\\korro\\uninstall.exe\" /S"
  within 30 uninstaller_gone || fail "the uninstaller still runs after $(scaled 30) s"
  same "PATH, Apps & features and the files after the registered uninstall" "$INSTALLED" "$(state)"
  refused "a move to C:\\B\\korro" 2 '/D=C:\B\korro'
  release
done
uninstall "\"C:\\Apps\\korro\\uninstall.exe\" /S"

begin_case "folders the user made stay: an empty one installed into, and one an install was moved into by hand"
ENV_BEFORE=$(reg_values "$ENV_KEY")
install_into "$MY_BIN"
uninstall "\"$MY_BIN\\uninstall.exe\" /S"
[[ -d $(unix_path "$MY_BIN") ]] || fail "$MY_BIN is gone"
same "$ENV_KEY" "$ENV_BEFORE" "$(reg_values "$ENV_KEY")"
install_into 'C:\Apps\korro'
mkdir -p "$(unix_path 'C:\Data\projects\tools')"
mv "$(unix_path 'C:\Apps\korro')" "$(unix_path 'C:\Data\projects\tools')/"
before=$(state)
uninstall_in_place 'C:\Data\projects\tools\korro' 2
same "PATH, Apps & features and the files after the uninstall" "$before" "$(state)"

begin_case "the folder re-spelt in another case, non-ASCII letters too: an upgrade in place, one PATH entry"
# Straight from wine, not from a batch file, which cmd.exe reads in the OEM
# code page.
for folder in 'C:\Tools\café\korro' 'C:\Tools\CAFÉ\korro'; do
  win "$SETUP" /S "/D=$folder" >/dev/null 2>&1
  STATUS=$?
  ((STATUS == 0)) || fail "the install into $folder ended with exit status $STATUS"
  [[ $folder == *CAFÉ* ]] || INSTALLED=$(state)
done
same "PATH, Apps & features and the files" "$INSTALLED" "$(state)"
win 'C:\Tools\café\korro\uninstall.exe' /S >/dev/null 2>&1 || fail "the uninstaller failed"
wait_uninstalled
same "$ENV_KEY" "$ENV_BEFORE" "$(reg_values "$ENV_KEY")"

begin_case "an empty Path value comes back empty, of its type, after an install and an uninstall"
for type in REG_SZ REG_EXPAND_SZ; do
  set_user_path "$type" ""
  ENV_BEFORE=$(reg_values "$ENV_KEY")
  install_into 'C:\Apps\korro'
  label=${type#REG_}
  same "the user's Path" "Path=${label,,}:C:\\Apps\\korro" "$(user_path)"
  uninstall "\"C:\\Apps\\korro\\uninstall.exe\" /S"
  same "$ENV_KEY ($type)" "$ENV_BEFORE" "$(reg_values "$ENV_KEY")"
done

end_case
echo "$FAILED failed"
((FAILED == 0))
