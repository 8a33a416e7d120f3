# The tests' time limits: CMake's limits per configuration and scale, with
# the ten-minute cap, and the scale the tests' own waits are multiplied by.
# Configures the tree in scratch folders (nothing is built).
# seconds: 30
# shellcheck source=SCRIPTDIR/lib.sh
source "$(dirname "$0")/lib.sh"
SOURCE_DIR=$(cd "$TESTS_DIR/.." && pwd)

# limits NAME [SCALE] [CMAKE ARGS...]: configures a scratch build with the
# tests and the scale SCALE (none: the variable unset) and sets LIMIT[test]
# SCALE_ENV[test] and LABELS[test] (space-separated) from CTest's view of it.
declare -A LIMIT=() SCALE_ENV=() LABELS=()
limits() {
  local dir=$E2E_ROOT/build-$1 scale=$2
  shift 2
  LIMIT=() SCALE_ENV=() LABELS=()
  if ! (if [[ -n $scale ]]; then export KORRO_TEST_TIME_SCALE=$scale; else unset KORRO_TEST_TIME_SCALE; fi
    cmake -S "$SOURCE_DIR" -B "$dir" -DKORRO_TESTS=ON "$@" >"$dir.log" 2>&1); then
    fail "configuring with scale '$scale' $*: $(tail -n 5 "$dir.log")"
    return 1
  fi
  while IFS=$'\t' read -r name limit env labels; do
    LIMIT[$name]=$limit
    SCALE_ENV[$name]=$env
    LABELS[$name]=$labels
  done < <(ctest --test-dir "$dir" --show-only=json-v1 | python3 -c '
import json, sys
for test in json.load(sys.stdin)["tests"]:
    props = {p["name"]: p["value"] for p in test.get("properties", [])}
    env = [e for e in props.get("ENVIRONMENT", []) if e.startswith("KORRO_TEST_TIME_SCALE=")]
    print(test["name"], int(props.get("TIMEOUT", 0)), env[0] if env else "",
          " ".join(props.get("LABELS", [])), sep="\t")')
}

# expect_limits TEST=SECONDS...: the limits of these tests.
expect_limits() {
  local entry
  for entry in "$@"; do
    [[ ${LIMIT[${entry%=*}]-none} == "${entry#*=}" ]] ||
      fail "${entry%=*}: a limit of ${LIMIT[${entry%=*}]-none} s, not ${entry#*=} s"
  done
}

# A short test gets a minute, a long one five times its usual duration.
begin_case "a native build: a minute at least, five times the usual duration, scale 1"
if limits native ""; then
  expect_limits e2e.help=60 e2e.shell_bash_diff=400 e2e.shell_zsh_diff=500 \
    e2e.shell_powershell_diff_single=600
  [[ ${SCALE_ENV[e2e.help]} == KORRO_TEST_TIME_SCALE=1.00 ]] ||
    fail "the tests' own scale: ${SCALE_ENV[e2e.help]}"
fi

# The suites select tests by these labels, which each script's header gives
# (CTest sorts them).
begin_case "labels: from each script's header, and e2e on every end-to-end test"
if limits labels ""; then
  for row in "e2e.help=e2e qemu" "e2e.ssh_args=children e2e qemu" "e2e.signals=children e2e" \
    "e2e.shell_bash=e2e" "e2e.generators=e2e slow"; do
    [[ ${LABELS[${row%%=*}]-none} == "${row#*=}" ]] ||
      fail "${row%%=*}: labels '${LABELS[${row%%=*}]-none}', not '${row#*=}'"
  done
fi

begin_case "the scale from the environment widens every limit, fractions included"
if limits native-scaled 1.5; then
  expect_limits e2e.help=90 e2e.shell_zsh_diff=750 e2e.shell_powershell_diff_single=900
  [[ ${SCALE_ENV[e2e.shell_zsh]} == KORRO_TEST_TIME_SCALE=1.50 ]] ||
    fail "the tests' own scale: ${SCALE_ENV[e2e.shell_zsh]}"
fi

begin_case "a sanitizer build: three times as long, at most ten minutes"
if limits sanitize "" -DKORRO_SANITIZE=ON; then
  expect_limits e2e.help=180 e2e.shell_bash_diff=600 e2e.shell_zsh_diff=600
  [[ ${SCALE_ENV[e2e.help]} == KORRO_TEST_TIME_SCALE=3.00 ]] ||
    fail "the tests' own scale: ${SCALE_ENV[e2e.help]}"
fi

# Only a scale someone chose takes a limit past the cap.
begin_case "a chosen scale widens the capped limits too"
if limits sanitize-scaled 2 -DKORRO_SANITIZE=ON; then
  expect_limits e2e.help=360 e2e.shell_zsh_diff=1200
fi

begin_case "a scale that is not a number stops the configuration"
if (KORRO_TEST_TIME_SCALE=fast cmake -S "$SOURCE_DIR" -B "$E2E_ROOT/build-bad" -DKORRO_TESTS=ON \
  >"$CASE_DIR/log" 2>&1); then
  fail "configured with KORRO_TEST_TIME_SCALE=fast"
elif ! grep -q 'KORRO_TEST_TIME_SCALE must be a number' "$CASE_DIR/log"; then
  fail "no reason given: $(tail -n 5 "$CASE_DIR/log")"
fi

# What the tests' waits are multiplied by, in scripts/lib/limits.sh.
begin_case "the tests' waits: scaled seconds, rounded up"
for row in "1 60 60" "1.00 5 5" "3.00 20 60" "1.5 5 8" "4.50 60 270" "0.5 60 30"; do
  read -r scale seconds want <<<"$row"
  got=$(KORRO_TEST_TIME_SCALE=$scale bash -c 'source "$1"; scaled "$2"' bash "$TESTS_DIR/../scripts/lib/limits.sh" "$seconds")
  [[ $got == "$want" ]] || fail "$seconds s at scale $scale: $got, not $want"
done

finish
