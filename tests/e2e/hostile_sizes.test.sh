#!/usr/bin/env bash
# Hostile input: The largest argument and the most arguments the system passes: accepted,
# in time linear in their number.
# shellcheck source=SCRIPTDIR/hostile.sh
source "$(dirname "$0")/hostile.sh"

# Linux takes one argument of at most MAX_ARG_STRLEN (131072) bytes, its NUL
# included.
BIG=$(head -c 131071 /dev/zero | tr '\0' x)

begin_case "the largest argument the system passes"
run build "$BIG" "$BIG"
expect_silent_success
expect_ssh_args "$DEST" build "$BIG" "$BIG"
run "$BIG"
expect_status 1
expect_stdout "unknown command \"$BIG\" for \"korro\"$NL"
run __complete build "$BIG"
expect_status 0
expect_stdout ":0$NL"
# One byte more and the system refuses to start the program at all.
run build "${BIG}x"
if ((STATUS != 126)); then fail "an argument of 131072 bytes was passed (status $STATUS)"; fi

# cpu_ms WORD...: runs korro like `run` and sets CPU_MS to the CPU time used
# (user and system, milliseconds) by korro and the exec that starts it.
cpu_ms() {
  local TIMEFORMAT='%3U %3S' user sys
  { time run "$@"; } 2>"$CASE_DIR/time"
  read -r user sys < <(tail -n 1 "$CASE_DIR/time")
  CPU_MS=$((10#${user/./} + 10#${sys/./}))
}

# Rows: the words before the many "a" words | status | standard output (a
# format for the number of arguments)
MANY_TABLE=(
  build 0 ''
  "build --" 0 ''
  x 1 'unknown command "x" for "korro"\n'
  add-member 1 'accepts 2 arg(s), received %d\n'
  help 0 ''
  "__complete build" 0 ':0\n'
)
mapfile -t FEW < <(yes a | head -n 10000)
mapfile -t MANY < <(yes a | head -n 100000)
for ((i = 0; i < ${#MANY_TABLE[@]}; i += 3)); do
  read -r -a head <<<"${MANY_TABLE[i]}"
  begin_case "100000 arguments after korro ${MANY_TABLE[i]}: linear time"
  cpu_ms "${head[@]}" "${FEW[@]}"
  few_ms=$CPU_MS
  cpu_ms "${head[@]}" "${MANY[@]}"
  many_ms=$CPU_MS
  expect_status "${MANY_TABLE[i + 1]}"
  # shellcheck disable=SC2059 # the row holds the format
  printf -v expected "${MANY_TABLE[i + 2]}" 100000
  expect_stdout "$expected"
  printf '  # korro %s: 10000 arguments %d ms, 100000 arguments %d ms of CPU\n' \
    "${MANY_TABLE[i]}" "$few_ms" "$many_ms"
  # Quadratic work would take a hundred times as long; allow for noise.
  if ((many_ms > 25 * few_ms + 200)); then
    fail "not linear: ${few_ms} ms for 10000 arguments, ${many_ms} ms for 100000"
  fi
done

finish
