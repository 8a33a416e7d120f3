#!/usr/bin/env bash
# What a user gets from a plain `cmake -S . -B build` with CMake's default
# generator (Unix Makefiles) and no build type: the build, `cmake --install`
# and `cpack` all work, and the program is the static Release one. Ninja is
# what the other tests build with.
# labels: slow
# seconds: 41
# shellcheck source=SCRIPTDIR/lib.sh
source "$TESTS_DIR/e2e/lib.sh"
# Windows and qemu runs test another build of the same sources.
if [[ $PLATFORM != posix ]]; then
  begin_case "${0##*/}"
  skip_case "builds korro natively"
  finish
  exit
fi
for tool in cmake make file dpkg-deb cpack; do
  command -v "$tool" >/dev/null || {
    echo "not ok - $tool is not installed"
    exit 1
  }
done

SOURCE_DIR=$(cd "$TESTS_DIR/.." && pwd)
BUILD=$E2E_ROOT/build
DEST=$E2E_ROOT/dest
PREFIX=/usr/local
ROOT=$DEST$PREFIX

# step NAME COMMAND...: runs the command, its output in the case's log; fails
# the case with the log when it fails.
step() {
  local name=$1
  shift
  if ! "$@" >"$CASE_DIR/$name.log" 2>&1; then
    fail "$name failed: $*"
    sed 's/^/    /' "$CASE_DIR/$name.log" >&2
    return 1
  fi
}

begin_case "Unix Makefiles, no build type: configure and build everything"
# -u: settings from the caller's environment are not the plain user's.
env -u CFLAGS -u CXXFLAGS -u LDFLAGS -u CMAKE_GENERATOR -u CMAKE_BUILD_TYPE \
  cmake -S "$SOURCE_DIR" -B "$BUILD" -G "Unix Makefiles" >"$CASE_DIR/configure.log" 2>&1 ||
  fail "configure failed"
step build cmake --build "$BUILD" -j2

begin_case "the program is the static Release build, without the tests"
file -L "$BUILD/korro" | grep -q 'statically linked' || fail "korro is not statically linked"
grep -qx 'CMAKE_BUILD_TYPE:STRING=Release' "$BUILD/CMakeCache.txt" ||
  fail "the build type is not Release"
[[ ! -e $BUILD/tests ]] || fail "the tests were configured without being asked for"

begin_case "cmake --install: every file, and the installed korro runs"
step install env DESTDIR="$DEST" cmake --install "$BUILD" --prefix "$PREFIX"
(cd "$ROOT" && find . -type f | sort) >"$CASE_DIR/files"
installed_files | compare_file "installed files" "$CASE_DIR/files"
KORRO=$ROOT/bin/korro run --help
expect_status 0
grep -q '^Available Commands:' "$OUT" || fail "korro --help does not list the commands"

begin_case "cpack -G DEB from the Makefiles build"
step cpack cpack -G DEB --config "$BUILD/CPackConfig.cmake" -B "$E2E_ROOT/package"
debs=("$E2E_ROOT"/package/korro_*.deb)
if ((${#debs[@]} == 1)); then
  dpkg-deb --contents "${debs[0]}" >"$CASE_DIR/contents"
  grep -q ' \./usr/bin/korro$' "$CASE_DIR/contents" || fail "the .deb lacks usr/bin/korro"
else
  fail "expected one .deb, found: ${debs[*]}"
fi

finish
