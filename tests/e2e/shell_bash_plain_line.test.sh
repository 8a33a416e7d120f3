# A TAB at the end of a line of plain words takes the script's short way, with
# bash's own words; the same line with a blank after the cursor goes through
# bash-completion's splitting. Both ways must give the same candidates, the
# same options and the same requests, for the real korro and for answers with
# every directive bit (the stand-in), as bash calls the function on TAB.
# seconds: 30
source "$TESTS_DIR/shells/lib.sh"
require_program bash
require_bash_completion

generate_scripts bash

LINES=('korro ' 'korro b' 'korro re' 'korro  help  bu' 'korro build -' 'korro build --'
  'korro completion ' 'korro completion b' 'korro build ' 'korro build s' 'korro build sub/'
  'korro build ~/' 'korro build a.txt ' 'korro é' 'korro build %x+y,z@w^v')
ANSWERS=('alpha\nbeta\n:0' 'build\tdesc\n:2' 'build\nbuilt\n:4' 'txt\n:8' ':16' 'sub\n:16'
  'zeta\nalpha\n:36' '_activeHelp_ help\nbuild\n:4' '')

# run_pairs PATH_DIR ANSWER...: every line and answer, both ways, in one bash;
# each pair's two results must be equal, and so must the requests logged.
run_pairs() {
  local path_dir=$1 program="" answer line type name short long
  shift
  program="load_script $(printf %q "$SCRIPT")$NL"
  for answer; do
    for line in "${LINES[@]}"; do
      for type in 9 37 63; do
        name="$line|$answer|$type"
        program+="$(printf '%q ' complete_case "short $name" "$answer" "$type" "$line")$NL"
        program+="$(printf '%q ' complete_case "long $name" "$answer" "$type" "$line " "${#line}")$NL"
      done
    done
  done
  : >"$REQUESTS"
  (cd "$FILES" && COLUMNS=80 PATH=$path_dir:$ORIG_PATH WORK=$WORK STANDIN_LOG=$REQUESTS \
    timeout -k 10 "$(scaled 60)" bash --norc --noprofile -c \
    "source $(printf %q "$TESTS_DIR/shells/bash_driver.bash")$NL$program") >"$WORK/results"
  local -A results=()
  while IFS= read -r line; do
    results[${line%%"$TAB"*}]=${line#*"$TAB"}
  done <"$WORK/results"
  for answer; do
    for line in "${LINES[@]}"; do
      for type in 9 37 63; do
        name="$line|$answer|$type"
        short=${results[short $name]-(no result)} long=${results[long $name]-(no result)}
        # Active help prints the line again, here with the blank after the cursor.
        [[ $long == *" printed="* ]] && long=${long/%" '"/"'"}
        check "both ways: ${path_dir##*/}: $name" "$long" "$short"
      done
    done
  done
  # The requests come in pairs, the short way first.
  local -a logged=()
  mapfile -t logged <"$REQUESTS"
  local i unequal=0
  for ((i = 0; i + 1 < ${#logged[@]}; i += 2)); do
    [[ ${logged[i]} == "${logged[i + 1]}" ]] || unequal=$((unequal + 1))
  done
  check "both ways: ${path_dir##*/}: the same requests" "0 unequal, even" \
    "$unequal unequal, $( ((${#logged[@]} % 2)) && echo odd || echo even)"
}

run_pairs "$REAL_BIN" ''
run_pairs "$STANDIN_BIN" "${ANSWERS[@]}"
finish
