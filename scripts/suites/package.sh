#!/usr/bin/env bash
# The release packages: the amd64 and arm64 .deb (Debian's hardening flags,
# checked by lintian), the x86_64 .rpm, the Windows .zip and the Windows
# installer (tested under wine by tests/package/setup.test.sh), each built
# twice from this commit, in two folders at two times, by
# scripts/build-package.sh.
# The two builds must agree byte for byte; diffoscope shows a difference. The
# packages and their SHA256SUMS end up in out/packages/.
#
# PACKAGE_BUILD_DIR overrides the folder of the builds (two folders inside it).
set -euo pipefail
cd "$(dirname "$0")/../.."

base=${PACKAGE_BUILD_DIR:-build-package}
out=out/packages
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
export SOURCE_DATE_EPOCH
kinds=(deb rpm arm64 zip setup)
declare -A first second

# build_all DIR ARRAY: builds every package in DIR, their paths into ARRAY.
# shellcheck disable=SC2034 # ARRAY is the caller's
build_all() {
  local dir=$1
  local -n paths=$2
  paths["deb"]=$(scripts/build-package.sh deb "$dir/amd64" | tail -n 1)
  paths["rpm"]=$(scripts/build-package.sh rpm "$dir/amd64" | tail -n 1)
  # The arm64 and Windows builds take their scripts from the amd64 korro.
  export KORRO_HOST_KORRO=$PWD/$dir/amd64/korro
  paths["arm64"]=$(scripts/build-package.sh deb-arm64 "$dir/arm64" | tail -n 1)
  paths["zip"]=$(scripts/build-package.sh zip "$dir/windows" | tail -n 1)
  paths["setup"]=$(scripts/build-package.sh setup "$dir/windows" | tail -n 1)
  unset KORRO_HOST_KORRO
}

fail() {
  echo "package: $*" >&2
  exit 1
}

echo "== build (SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH)"
build_all "$base/first" first
# The second build starts from nothing, later and in a folder of another name.
sleep 2
rm -rf "$base/second-build"
build_all "$base/second-build" second

echo "== reproducibility"
differ=0
for kind in "${kinds[@]}"; do
  if cmp -s "${first[$kind]}" "${second[$kind]}"; then
    echo "same bytes: $(basename "${first[$kind]}")"
  else
    differ=1
    echo "package: the two builds of $(basename "${first[$kind]}") differ:" >&2
    diffoscope --text - "${first[$kind]}" "${second[$kind]}" >&2 || true
  fi
done
((differ == 0)) || fail "the packages are not reproducible"

for kind in deb arm64; do
  deb=${first[$kind]}
  echo "== $(basename "$deb")"
  dpkg-deb --info "$deb"
  dpkg-deb --contents "$deb"
  lintian --fail-on error --tag-display-limit 0 "$deb"
done
# Both .debs hold the same files; the arm64 one has the arm64 program.
cmp -s <(dpkg-deb --contents "${first[deb]}" | awk '{print $1, $6}') \
  <(dpkg-deb --contents "${first[arm64]}" | awk '{print $1, $6}') ||
  fail "the arm64 .deb holds other files than the amd64 one"
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb --extract "${first[arm64]}" "$unpacked/arm64"
file "$unpacked/arm64/usr/bin/korro" | grep -q 'ARM aarch64.*statically linked' ||
  fail "usr/bin/korro in the arm64 .deb is not a static arm64 program"

rpm=${first[rpm]}
echo "== $(basename "$rpm")"
rpm -qpi "$rpm"
# The .deb's files, with zsh's file where Fedora's zsh reads it.
rpm -qpl "$rpm" | sort >"$unpacked/rpm-files"
dpkg-deb --contents "${first[deb]}" | awk '$1 !~ /^d/ {sub(/^\./, "", $6); print $6}' |
  grep -v '^/usr/share/lintian/' | sed 's|/zsh/vendor-completions/|/zsh/site-functions/|' |
  sort >"$unpacked/deb-files"
# rpm lists korro's own directories too.
grep -vxF -e /usr/share/doc/korro -e /usr/share/korro "$unpacked/rpm-files" |
  diff -u "$unpacked/deb-files" - || fail "the .rpm holds other files than the .deb"
[[ $(rpm -qpR "$rpm" | grep -v '^rpmlib(') == openssh-clients ]] ||
  fail "the .rpm should require openssh-clients and nothing else: $(rpm -qpR "$rpm")"
[[ $(rpm -qp --recommends "$rpm") == git ]] || fail "the .rpm should recommend git"
rpm --root "$unpacked/rpm-root" --nodeps -i "$rpm"
"$unpacked/rpm-root/usr/bin/korro" --help >/dev/null || fail "the korro installed by rpm fails"
dpkg-deb --extract "${first[deb]}" "$unpacked/amd64"
cmp -s "$unpacked/rpm-root/usr/bin/korro" "$unpacked/amd64/usr/bin/korro" ||
  fail "the .rpm and the .deb hold different programs"

zip=${first[zip]}
echo "== $(basename "$zip")"
top=$(basename "$zip" .zip)
listing=$(unzip -Z1 "$zip" | grep -v '/$' | sort)
expected=$(printf '%s\n' "$top/LICENSE" "$top/README.txt" "$top/korro.exe" "$top/korro.ps1")
[[ $listing == "$expected" ]] || fail "unexpected files in $zip:"$'\n'"$listing"
unzip -p "$zip" "$top/korro.ps1" | cmp -s - "$unpacked/amd64/usr/share/korro/korro.ps1" ||
  fail "korro.ps1 in $zip is not the one of the .deb"
# The Windows suite tests another build type; this is the packaged program.
unzip -q "$zip" -d "$unpacked/zip"
prefix=$unpacked/wineprefix
scripts/wine-run.sh --prefix "$prefix" --prepare
help=$(scripts/wine-run.sh --prefix "$prefix" "$unpacked/zip/$top/korro.exe" --help) || true
scripts/wine-run.sh --prefix "$prefix" --stop
[[ $help == *"Available Commands:"* ]] || fail "korro.exe from $zip does not run under wine"

setup=${first[setup]}
echo "== $(basename "$setup")"
SETUP=$setup PATHEDIT=$(dirname "$setup")/packaging/windows/pathedit.exe ZIP_DIR=$unpacked/zip/$top \
  bash tests/package/setup.test.sh || fail "the installer fails its tests under wine"

rm -rf "$out"
mkdir -p "$out"
for kind in "${kinds[@]}"; do cp "${first[$kind]}" "$out/"; done
(cd "$out" && sha256sum -- *.deb *.rpm *.zip *.exe >SHA256SUMS)
ls -l "$out"
cat "$out/SHA256SUMS"
