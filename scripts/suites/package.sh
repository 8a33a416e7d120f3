#!/usr/bin/env bash
# The release packages: the Debian .deb (built with Debian's hardening flags,
# checked by lintian) and the Windows .zip from the mingw-w64 cross build, whose
# PowerShell script comes from the Linux korro. Both end up in out/packages/.
#
# PACKAGE_BUILD_DIR and PACKAGE_WINDOWS_BUILD_DIR override the build directories.
set -euo pipefail
cd "$(dirname "$0")/../.."

linux=${PACKAGE_BUILD_DIR:-build-package}
windows=${PACKAGE_WINDOWS_BUILD_DIR:-build-package-windows}
out=out/packages
mkdir -p "$out"

echo "== .deb"
DEB_BUILD_MAINT_OPTIONS=hardening=+all
export DEB_BUILD_MAINT_OPTIONS
CXXFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
  CFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CFLAGS)" \
  LDFLAGS=$(dpkg-buildflags --get LDFLAGS) \
  cmake -S . -B "$linux" -G Ninja -DKORRO_WERROR=ON -DKORRO_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$linux"
(cd "$linux" && cpack -G DEB)
deb=$(ls "$linux"/korro_*.deb)
dpkg-deb --info "$deb"
dpkg-deb --contents "$deb"
lintian --fail-on error --tag-display-limit 0 "$deb"
cp "$deb" "$out/"

echo "== Windows .zip"
cmake -S . -B "$windows" -G Ninja --toolchain cmake/mingw-w64.toolchain.cmake \
  -DKORRO_WERROR=ON -DKORRO_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKORRO_HOST_KORRO="$PWD/$linux/korro"
cmake --build "$windows"
(cd "$windows" && cpack -G ZIP)
zip=$(ls "$windows"/korro-*-win64.zip)
top=$(basename "$zip" .zip)
listing=$(unzip -Z1 "$zip" | grep -v '/$' | sort)
expected=$(printf '%s\n' "$top/README.txt" "$top/korro.exe" "$top/korro.ps1")
if [[ $listing != "$expected" ]]; then
  printf 'package: unexpected files in %s:\n%s\n' "$zip" "$listing" >&2
  exit 1
fi
unzip -p "$zip" "$top/korro.ps1" | cmp -s - <("$linux/korro" completion powershell) || {
  echo "package: korro.ps1 in $zip is not what korro writes" >&2
  exit 1
}
cp "$zip" "$out/"
ls -l "$out"
