# shellcheck shell=bash
# Time limits inside the tests and the local service's start-up wait. A limit
# is there to catch a hang, so it grows with the build and the machine: every
# wait is multiplied by KORRO_TEST_TIME_SCALE (default 1), which CTest gives
# each test (the configuration's own factor times the one chosen at configure
# time). qemu, wine, the sanitizers and a busy machine make a test slow, not
# hung.

# The scale in hundredths, for the shell's integer arithmetic.
TIME_SCALE_PERCENT=100
if [[ ${KORRO_TEST_TIME_SCALE:-1} =~ ^([0-9]+)(\.([0-9]*))?$ ]]; then
  TIME_SCALE_FRACTION=${BASH_REMATCH[3]}00
  TIME_SCALE_PERCENT=$((10#${BASH_REMATCH[1]} * 100 + 10#${TIME_SCALE_FRACTION:0:2}))
else
  echo "KORRO_TEST_TIME_SCALE must be a number such as 2 or 1.5, not: $KORRO_TEST_TIME_SCALE" >&2
  exit 2
fi

# scaled SECONDS: SECONDS times the scale, rounded up to whole seconds.
scaled() { echo $((($1 * TIME_SCALE_PERCENT + 99) / 100)); }

# within SECONDS COMMAND...: runs COMMAND until it succeeds, for at most SECONDS
# (scaled) of wall-clock time; false when it never did. A deadline rather than
# a count of tries: on a busy machine each try itself takes longer.
within() {
  local deadline
  deadline=$((SECONDS + $(scaled "$1")))
  shift
  until "$@"; do
    ((SECONDS <= deadline)) || return 1
    sleep 0.02
  done
}
