# The tests' time limits. Included by tests/CMakeLists.txt.
#
# Every test has a time limit, so that a hang fails the run in minutes instead
# of stalling it; a slow build or a busy machine must not be taken for one. A
# limit is five times the test's duration in a native build on an idle
# machine, at least a minute, times the configuration's factor (qemu, wine and
# the sanitizers run several times slower), and at most ten minutes. The
# scale chosen at configure time (KORRO_TEST_TIME_SCALE, from the cache or the
# environment) then widens every limit, the cap included, for a machine that is
# slower still. Tests get the product of both factors in KORRO_TEST_TIME_SCALE
# and widen their own inner waits by it (tests/e2e/limits.sh).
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
# End-to-end tests that normally take over 12 s, with that duration in seconds.
set(KORRO_E2E_NORMAL_SECONDS
    shell_powershell_diff_single=30 shell_powershell_diff_double=30 shell_zsh_diff=100 generators=41 shell_fish_words=39
    shell_bash_diff=80 hostile_remotes=19 shell_powershell=19 windows=16 shell_bash=20
    hostile_bytes=13 complete=13)
# korro_time_limit(SECONDS OUT): the limit, in whole seconds, of a test that
# normally takes SECONDS.
function(korro_time_limit seconds out)
  math(EXPR limit "${seconds} * ${KORRO_E2E_MARGIN} * ${KORRO_CONFIG_TIME_FACTOR}")
  if(limit GREATER KORRO_TIME_CAP)
    set(limit ${KORRO_TIME_CAP})
  endif()
  math(EXPR limit "(${limit} * ${KORRO_TIME_SCALE_HUNDREDTHS} + 99) / 100")
  set(${out} ${limit} PARENT_SCOPE)
endfunction()
function(korro_e2e_timeout name out)
  set(seconds ${KORRO_E2E_MIN_SECONDS})
  foreach(entry ${KORRO_E2E_NORMAL_SECONDS})
    if(entry MATCHES "^${name}=([0-9]+)$")
      set(seconds ${CMAKE_MATCH_1})
    endif()
  endforeach()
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
