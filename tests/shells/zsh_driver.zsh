# Drives an interactive `zsh -f` through zsh/zpty: for each case it types a line
# and TAB, and prints "NAME<TAB>what the TAB offered ; line=<line after it>".
#
# Usage: zsh -f zsh_driver.zsh CASES, run in the directory the completion is to
# see. Each line of CASES is NAME<TAB>ANSWER<TAB>LINE: STANDIN_ANSWER is set to
# ANSWER, then LINE is typed and TAB pressed. NAME "!" types LINE as a command
# and runs it (loading a script, setting a variable). A file named canary that
# appears in the working directory during a case is reported ("ran=canary").
zmodload zsh/zpty || exit 1

local cases=$1 out=$WORK/zsh-probe.out done_count=0
: >"$out"
zpty z env -i HOME="$HOME" TERM=xterm PATH="$PATH" LC_ALL=C.UTF-8 COLUMNS=200 LINES=50 \
  ${STANDIN_LOG:+STANDIN_LOG=$STANDIN_LOG} \
  PROBE_OUT="$out" PROBE_DUMP="$WORK/zcompdump" zsh -f -i

# Output of the pty is not looked at; reading it keeps the pty from filling up.
drain() { local x; while zpty -rt z x 2>/dev/null; do :; done; }

# Waits until the probe has written N end markers: 30 s, widened by the tests'
# time scale, for a TAB that normally takes a tenth of a second.
wait_done() {
  local -F deadline=$(( SECONDS + 30 * ${KORRO_TEST_TIME_SCALE:-1} ))
  while (( SECONDS <= deadline )); do
    (( $(grep -c '^@@END@@$' "$out") >= $1 )) && return 0
    drain
    sleep 0.02
  done
  return 1
}

# Runs a command line in the shell and waits until it has finished.
run_command() {
  zpty -w z "$1"
  zpty -w -n z $'\C-xb'
  wait_done $(( ++done_count )) || { print -u2 "zsh did not finish: $1"; exit 1; }
}

run_command "source ${(q)SHELLS_DIR}/zsh_probe.zsh"

local name answer line
# A doubled tab in IFS keeps empty fields.
while IFS=$'\t\t' read -r name answer line; do
  if [[ $name == '!' ]]; then
    run_command "$line"
    continue
  fi
  run_command "export STANDIN_ANSWER=${(qq)answer}"
  local before=$(wc -l <"$out")
  zpty -w -n z "$line"$'\t\C-xb\C-u'
  if ! wait_done $(( ++done_count )); then
    print -r -- "$name"$'\t'"(no answer from zsh)"
    continue
  fi
  local result=("${(@f)$(tail -n +$(( before + 1 )) "$out")}")
  # Cases whose line would run code create this file if it is run.
  [[ -e canary ]] && rm -f canary && result+=("ran=canary")
  print -r -- "$name"$'\t'"${(j: ; :)${(@)result:#@@END@@}}"
done <"$cases"
zpty -d z
