# shellcheck shell=bash
# shellcheck disable=SC2034 # read by the test files
# korro's root commands as its help lists them, and the shells it completes
# in. Every test that shows them, in whatever form a shell puts them, takes
# them from here (texts.sh and tests/shells/lib.sh source this file).

ROOT_ROWS="\
Available Commands:
  add-member  Add a user to an organization
  build       Re-run build script in existing container
  completion  Generate the autocompletion script for the specified shell
  help        Help about any command
  rebuild     Full rebuild with fresh container
  shell       Open an interactive shell in a container
"
# The same commands in other forms: ROOT_DESC holds "NAME<TAB>DESCRIPTION",
# ROOT_NAMES the names, ROOT_WIDTH the longest name's length.
ROOT_DESC=() ROOT_NAMES=() ROOT_WIDTH=0
while read -r name description; do
  ROOT_DESC+=("$name"$'\t'"$description")
  ROOT_NAMES+=("$name")
  if ((${#name} > ROOT_WIDTH)); then ROOT_WIDTH=${#name}; fi
done < <(sed -n 's/^  //p' <<<"$ROOT_ROWS")
unset name description

# The shells, from the build's own list (cmake/Shells.cmake), sorted by name
# as `completion` lists them: SHELL_DESC holds "NAME<TAB>DESCRIPTION",
# SHELL_NAMES the names, SHELL_WIDTH the longest name's length, and
# SHELL_FILE[NAME] the installed script's path under the install prefix.
SHELL_DESC=() SHELL_NAMES=() SHELL_WIDTH=0
declare -gA SHELL_FILE=()
while IFS='|' read -r name _ dir file; do
  SHELL_DESC+=("$name"$'\t'"Generate the autocompletion script for $name")
  SHELL_NAMES+=("$name")
  # shellcheck disable=SC2016 # CMake's variable, as the row names it
  SHELL_FILE[$name]=${dir/'${CMAKE_INSTALL_DATADIR}'/share}/$file
  if ((${#name} > SHELL_WIDTH)); then SHELL_WIDTH=${#name}; fi
done < <(sed -n 's/^ *"\([a-z]*|[^"]*\)")*$/\1/p' "$(dirname "${BASH_SOURCE[0]}")/../../cmake/Shells.cmake" | sort)
unset name dir file
if ((${#SHELL_NAMES[@]} == 0)); then
  echo "not ok - no shells read from cmake/Shells.cmake" >&2
  exit 1
fi
