# shellcheck shell=bash
# shellcheck disable=SC2034 # read by the test files
# korro's root commands as its help lists them. Every test that shows them,
# in whatever form a shell puts them, takes them from here (texts.sh and
# tests/shells/lib.sh source this file).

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
