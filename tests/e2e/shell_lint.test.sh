# Syntax and lint checks of the scripts as `korro completion` prints them:
# shellcheck for bash, `zsh -n`, `fish --no-execute`, and PowerShell's parser is
# exercised by shell_powershell.test.sh, which loads the script.
source "$TESTS_DIR/shells/lib.sh"
require_program shellcheck
require_program zsh
require_program fish

# lint NAME COMMAND...: the command, given the script on standard input, passes
# and prints nothing.
lint() {
  local name=$1 output
  shift
  output=$("$@" <"$SCRIPT" 2>&1)
  local status=$?
  check "$name" "status 0, no output" "status $status, ${output:-no output}"
}

for flags in "" --no-descriptions; do
  SCRIPT=$WORK/script
  # shellcheck disable=SC2086 # the empty flag must vanish
  generate_script "$SCRIPT" bash $flags
  # Exclusions are made in the script itself, each with its reason.
  lint "shellcheck: bash ${flags}" shellcheck --shell=bash --severity=style -
  generate_script "$SCRIPT" zsh $flags
  lint "zsh -n ${flags}" zsh -n
  generate_script "$SCRIPT" fish $flags
  lint "fish --no-execute ${flags}" fish --no-execute
done

finish
