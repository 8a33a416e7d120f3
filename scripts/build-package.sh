#!/usr/bin/env bash
# Configures, builds and packages one release artifact, reproducibly: the file
# depends on the commit only, not on the folder or the time of the build.
#
#   scripts/build-package.sh KIND BUILD_DIR
#
# KIND is deb (amd64), rpm (x86_64; can share BUILD_DIR with deb), deb-arm64
# (cross build), zip (Windows cross build) or setup (the Windows installer,
# made with makensis from the zip's files; can share BUILD_DIR with zip). Build
# output goes to standard error; the last line on standard output is the
# package's path.
#
# The cross builds run a korro built for this machine to write the completion
# scripts and the manual page: KORRO_HOST_KORRO names one (korro_genman beside
# it writes the page), else one is built in BUILD_DIR/host.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

usage() {
  echo "usage: scripts/build-package.sh deb|rpm|deb-arm64|zip|setup BUILD_DIR" >&2
  exit 2
}
(($# == 2)) || usage
kind=$1
mkdir -p "$2"
build=$(cd "$2" && pwd)

# The commit's time stands in for every time stamp: compiler, archives, rpm.
if [[ -z ${SOURCE_DATE_EPOCH:-} ]]; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
fi
export SOURCE_DATE_EPOCH
# No folder name reaches the binaries (the build folder is mapped last, as it
# may lie inside the source folder).
prefix_map="-ffile-prefix-map=$root=. -ffile-prefix-map=$build=build"
cmake_generator=()
command -v ninja >/dev/null && cmake_generator=(-G Ninja)
service_host=(${KORRO_SERVICE_HOST:+-DKORRO_SERVICE_HOST=$KORRO_SERVICE_HOST})

# configure DIR [CMAKE ARGS...]; CFLAGS, CXXFLAGS and LDFLAGS come from the caller.
configure() {
  local dir=$1
  shift
  cmake -S "$root" -B "$dir" "${cmake_generator[@]}" -DCMAKE_BUILD_TYPE=Release -DKORRO_WERROR=ON \
    -DKORRO_TESTS=OFF "${service_host[@]}" "$@" >&2
  cmake --build "$dir" -j2 >&2
}

# Debian's hardening flags for ARCH, with the prefix map.
deb_flags() {
  local arch=$1 cppflags
  export DEB_BUILD_MAINT_OPTIONS=hardening=+all
  buildflag() { dpkg-architecture -a "$arch" -f -c dpkg-buildflags --get "$1" 2>/dev/null; }
  cppflags=$(buildflag CPPFLAGS)
  CFLAGS="$cppflags $(buildflag CFLAGS) $prefix_map"
  CXXFLAGS="$cppflags $(buildflag CXXFLAGS) $prefix_map"
  LDFLAGS=$(buildflag LDFLAGS)
  export CFLAGS CXXFLAGS LDFLAGS
}

# Sets host_korro to a korro for this machine.
host_korro() {
  if [[ -n ${KORRO_HOST_KORRO:-} ]]; then
    host_korro=$KORRO_HOST_KORRO
    return
  fi
  (
    unset CFLAGS CXXFLAGS LDFLAGS
    cmake -S "$root" -B "$build/host" "${cmake_generator[@]}" -DCMAKE_BUILD_TYPE=Release \
      -DKORRO_TESTS=OFF "${service_host[@]}" >&2
    cmake --build "$build/host" -j2 --target korro korro_genman >&2
  )
  host_korro=$build/host/korro
}

# package GENERATOR GLOB: runs cpack in the build folder, prints the package.
package() {
  local generator=$1 pattern=$2 files
  find "$build" -maxdepth 1 -name "$pattern" -delete
  (cd "$build" && cpack -G "$generator") >&2
  mapfile -t files < <(find "$build" -maxdepth 1 -name "$pattern")
  if ((${#files[@]} != 1)); then
    echo "build-package: expected one $pattern in $build, found: ${files[*]}" >&2
    exit 1
  fi
  echo "${files[0]}"
}

# setup: the files the .zip holds (stripped the same way), and pathedit.exe,
# go into korro-VERSION-win64-setup.exe (packaging/windows/korro.nsi).
setup() {
  local stage=$build/setup-stage version
  rm -rf "$stage"
  cmake --install "$build" --prefix "$stage" --strip >&2
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
  local out=$build/korro-$version-win64-setup.exe
  rm -f "$out"
  makensis -V2 -DVERSION="$version" -DSTAGE="$stage" \
    -DPATHEDIT="$build/packaging/windows/pathedit.exe" -DOUTFILE="$out" \
    "$root/packaging/windows/korro.nsi" >&2
  echo "$out"
}

case $kind in
  deb | rpm)
    deb_flags amd64
    configure "$build"
    if [[ $kind == deb ]]; then
      package DEB 'korro_*_amd64.deb'
    else
      package RPM 'korro-*.x86_64.rpm'
    fi
    ;;
  deb-arm64)
    host_korro
    deb_flags arm64
    configure "$build" --toolchain "$root/cmake/aarch64-linux-gnu.toolchain.cmake" \
      -DKORRO_HOST_KORRO="$host_korro"
    package DEB 'korro_*_arm64.deb'
    ;;
  zip | setup)
    host_korro
    # The linker would otherwise write the time of the build into the PE header.
    export CFLAGS=$prefix_map CXXFLAGS=$prefix_map LDFLAGS=-Wl,--no-insert-timestamp
    configure "$build" --toolchain "$root/cmake/mingw-w64.toolchain.cmake" \
      -DKORRO_HOST_KORRO="$host_korro"
    if [[ $kind == zip ]]; then
      package ZIP 'korro-*-win64.zip'
    else
      setup
    fi
    ;;
  *) usage ;;
esac
