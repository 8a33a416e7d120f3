#!/usr/bin/env bash
# The POSIX runner's posix_spawn branch, the one macOS takes, built and tested
# on Linux: the unit tests and the end-to-end tests labelled children (they
# start ssh or git, or pass signals on to them) run against it.
set -euo pipefail
cd "$(dirname "$0")/../.."

build="build-posix-spawn"
cmake --preset posix-spawn
cmake --build --preset posix-spawn --target korro korro_unit stub_recorder stub_fresh_session

# A build that quietly fell back to vfork would test nothing new. grep reads
# from a process substitution: in a pipe, its early exit would end nm with
# SIGPIPE, which pipefail reports as a failure.
if ! grep -q 'posix_spawn' < <(nm "$build/korro"); then
  echo "korro in $build does not call posix_spawn" >&2
  exit 1
fi

ctest --preset posix-spawn -L '^(unit|children)$'
