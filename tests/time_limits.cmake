# The tests' time limits. Included by tests/CMakeLists.txt.
#
# Every test has a time limit, so that a hang fails the run in minutes instead
# of stalling it; a slow build or a busy machine must not be taken for one. A
# limit is five times the test's duration in a native build on an idle
# machine, at least a minute, times the configuration's factor (qemu, wine and
# the sanitizers run several times slower), and at most ten minutes; a test
# labelled slow gets the ten minutes. The
# scale chosen at configure time (KORRO_TEST_TIME_SCALE, from the cache or the
# environment) then widens every limit, the cap included, for a machine that is
# slower still. Tests get the product of both factors in KORRO_TEST_TIME_SCALE
# and widen their own inner waits by it (scripts/lib/limits.sh).
set(KORRO_TEST_TIME_SCALE "" CACHE STRING
    "Multiplies every test's time limit, for a slow or busy machine (default 1)")
set(time_scale "${KORRO_TEST_TIME_SCALE}")
if(DEFINED ENV{KORRO_TEST_TIME_SCALE})
  set(time_scale "$ENV{KORRO_TEST_TIME_SCALE}")
elseif(time_scale STREQUAL "")
  set(time_scale 1)
endif()
if(NOT time_scale MATCHES "^[0-9]+([.][0-9]+)?$")
  message(FATAL_ERROR "KORRO_TEST_TIME_SCALE must be a number such as 2 or 1.5, not: ${time_scale}")
endif()
if(KORRO_QEMU)
  set(KORRO_CONFIG_TIME_FACTOR 4)
elseif(KORRO_SANITIZE OR WIN32)
  set(KORRO_CONFIG_TIME_FACTOR 3)
else()
  set(KORRO_CONFIG_TIME_FACTOR 1)
endif()
# The scale in hundredths: CMake's math is integer only.
string(REGEX MATCH "^([0-9]+)[.]?([0-9]?[0-9]?)" _ "${time_scale}")
set(hundredths "${CMAKE_MATCH_2}00")
string(SUBSTRING "${hundredths}" 0 2 hundredths)
math(EXPR KORRO_TIME_SCALE_HUNDREDTHS "${CMAKE_MATCH_1} * 100 + ${hundredths}")
set(KORRO_TIME_CAP 600)
set(KORRO_UNIT_SECONDS 12)
set(KORRO_E2E_MARGIN 5)
set(KORRO_E2E_MIN_SECONDS 12)
# korro_scaled(SECONDS OUT): SECONDS times the chosen scale, rounded up.
function(korro_scaled seconds out)
  math(EXPR scaled "(${seconds} * ${KORRO_TIME_SCALE_HUNDREDTHS} + 99) / 100")
  set(${out} ${scaled} PARENT_SCOPE)
endfunction()
# korro_time_limit(SECONDS OUT): the limit, in whole seconds, of a test that
# normally takes SECONDS.
function(korro_time_limit seconds out)
  math(EXPR limit "${seconds} * ${KORRO_E2E_MARGIN} * ${KORRO_CONFIG_TIME_FACTOR}")
  if(limit GREATER KORRO_TIME_CAP)
    set(limit ${KORRO_TIME_CAP})
  endif()
  korro_scaled(${limit} limit)
  set(${out} ${limit} PARENT_SCOPE)
endfunction()
# korro_e2e_timeout(SECONDS LABELS OUT): the limit of an end-to-end test whose
# header gives SECONDS (empty: none, so the shortest) and LABELS. A test
# labelled slow gets the cap: such a long run of process starts slows down
# most on a busy machine (PowerShell's ten times over), and a hang still fails
# within the cap.
function(korro_e2e_timeout seconds labels out)
  if("slow" IN_LIST labels)
    korro_scaled(${KORRO_TIME_CAP} limit)
    set(${out} ${limit} PARENT_SCOPE)
    return()
  endif()
  if(seconds STREQUAL "" OR seconds LESS KORRO_E2E_MIN_SECONDS)
    set(seconds ${KORRO_E2E_MIN_SECONDS})
  endif()
  korro_time_limit(${seconds} limit)
  set(${out} ${limit} PARENT_SCOPE)
endfunction()
korro_time_limit(${KORRO_UNIT_SECONDS} KORRO_UNIT_TIMEOUT)
# What the tests multiply their own waits by: both factors, as a decimal.
math(EXPR scale "${KORRO_CONFIG_TIME_FACTOR} * ${KORRO_TIME_SCALE_HUNDREDTHS}")
math(EXPR whole "${scale} / 100")
math(EXPR fraction "${scale} % 100 + 100")
string(SUBSTRING "${fraction}" 1 2 fraction)
set(KORRO_E2E_TIME_SCALE "${whole}.${fraction}")
