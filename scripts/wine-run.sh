#!/usr/bin/env bash
# Runs a Windows program under wine in a throw-away prefix:
#   wine-run.sh --prefix DIR PROGRAM.exe [ARGS...]
#   wine-run.sh --prefix DIR --prepare    create the prefix and start its server
#   wine-run.sh --prefix DIR --stop       stop the prefix's server
# Used as CMake's cross-compiling emulator, so ctest runs go through it too.
set -euo pipefail
# shellcheck source=SCRIPTDIR/lib/wine_layout.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/wine_layout.sh"
restart_with_fixed_layout "$0" "$@"

if [[ ${1:-} != --prefix || -z ${2:-} ]]; then
  echo "usage: wine-run.sh --prefix DIR (--prepare | --stop | PROGRAM [ARGS...])" >&2
  exit 2
fi
export WINEPREFIX=$2
shift 2

export WINEDEBUG=-all
export WINEDLLOVERRIDES='mscoree,mshtml=;winemenubuilder.exe=d'
# Without a UTF-8 locale non-ASCII arguments arrive garbled.
export LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY

ENV_KEY='HKLM\System\CurrentControlSet\Control\Session Manager\Environment'

# wine's background processes inherit the streams of whoever starts the server;
# if that is a pipe of ctest or ninja, the reader never sees end-of-file. So
# the server is always started here with every stream on /dev/null.
start_server() {
  # Exits non-zero when the server already runs, which is fine.
  wineserver -p </dev/null >/dev/null 2>&1 9>&- || true
}

# A fresh prefix: booted once, then PATH and PATHEXT removed from the registry
# so that WINEPATH is the whole search path and PATHEXT comes from the caller.
prepare() {
  mkdir -p "$WINEPREFIX"
  exec 9>"$WINEPREFIX.lock"
  flock 9
  if [[ ! -e $WINEPREFIX/.prepared ]]; then
    start_server
    wineboot -i </dev/null >/dev/null 2>&1 9>&-
    local name
    for name in PATH PATHEXT; do
      wine reg delete "$ENV_KEY" /v "$name" /f </dev/null >/dev/null 2>&1 9>&- || true
    done
    touch "$WINEPREFIX/.prepared"
  fi
  start_server
  exec 9>&-
}

case ${1:-} in
  --prepare)
    prepare
    ;;
  --stop)
    if [[ -d $WINEPREFIX ]]; then wineserver -k </dev/null >/dev/null 2>&1 || true; fi
    ;;
  "")
    echo "wine-run.sh: no program given" >&2
    exit 2
    ;;
  *)
    prepare
    exec wine "$@"
    ;;
esac
