#!/usr/bin/env bash
# The Debian package made by CPack from this build: control fields, the files
# in Debian's places, a stripped program that runs, and no lintian errors.
# labels: slow
# shellcheck source=SCRIPTDIR/lib.sh
source "$TESTS_DIR/e2e/lib.sh"
posix_only "needs the Debian package"

BUILD_DIR=$(dirname "$KORRO")
if [[ ! -f $BUILD_DIR/CPackConfig.cmake ]]; then
  echo "not ok - no CPack configuration around $KORRO"
  exit 1
fi
for tool in cpack dpkg-deb lintian file; do
  command -v "$tool" >/dev/null || {
    echo "not ok - $tool is not installed"
    exit 1
  }
done

PACKAGE_DIR=$E2E_ROOT/package
begin_case "cpack makes korro_<version>_<arch>.deb"
if ! cpack -G DEB --config "$BUILD_DIR/CPackConfig.cmake" -B "$PACKAGE_DIR" \
  >"$CASE_DIR/log" 2>&1; then
  fail "cpack failed"
  sed 's/^/    /' "$CASE_DIR/log" >&2
fi
debs=("$PACKAGE_DIR"/korro_*_"$(dpkg --print-architecture)".deb)
((${#debs[@]} == 1)) || fail "expected one .deb, found: ${debs[*]}"
DEB=${debs[0]:-$PACKAGE_DIR/missing.deb}

begin_case "dpkg-deb --info: name, section, dependencies"
dpkg-deb --field "$DEB" Package Section Priority Recommends >"$CASE_DIR/fields" 2>&1
compare_file "control fields" "$CASE_DIR/fields" <<'EOF'
Package: korro
Section: utils
Priority: optional
Recommends: git
EOF
# ssh first; the shared libraries after it come from dpkg-shlibdeps and depend
# on the build (a sanitizer build needs its runtimes, a static one none).
depends=$(dpkg-deb --field "$DEB" Depends)
[[ $depends == "openssh-client" || $depends == "openssh-client, "* ]] || fail "Depends: $depends"
if file -L "$KORRO" | grep -q 'dynamically linked' && [[ $depends != *"libc6 ("* ]]; then
  fail "Depends lacks the shared libraries: $depends"
fi
maintainer=$(dpkg-deb --field "$DEB" Maintainer)
[[ $maintainer =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "maintainer '$maintainer' is not 'Name <address>'"

begin_case "dpkg-deb --contents: the files in Debian's places"
dpkg-deb --contents "$DEB" | awk '$1 !~ /^d/ {print $1, $6}' | sort -k2 >"$CASE_DIR/files"
# A static korro comes with lintian's override for static programs.
OVERRIDES=
if file -L "$KORRO" | grep -q 'statically linked'; then
  OVERRIDES="-rw-r--r-- ./usr/share/lintian/overrides/korro$NL"
fi
compare_file "package files" "$CASE_DIR/files" <<EOF
-rwxr-xr-x ./usr/bin/korro
-rw-r--r-- ./usr/share/bash-completion/completions/korro
-rw-r--r-- ./usr/share/doc/korro/changelog.gz
-rw-r--r-- ./usr/share/doc/korro/copyright
-rw-r--r-- ./usr/share/fish/vendor_completions.d/korro.fish
-rw-r--r-- ./usr/share/korro/korro.ps1
${OVERRIDES}-rw-r--r-- ./usr/share/man/man1/korro.1.gz
-rw-r--r-- ./usr/share/zsh/vendor-completions/_korro
EOF

begin_case "the unpacked program is stripped and runs; its man page unzips"
UNPACKED=$CASE_DIR/root
dpkg-deb --extract "$DEB" "$UNPACKED"
file "$UNPACKED/usr/bin/korro" | grep -q ', stripped' || fail "usr/bin/korro is not stripped"
KORRO=$UNPACKED/usr/bin/korro run completion zsh
expect_status 0
grep -q '^#compdef korro' "$OUT" || fail "the packaged korro does not write the zsh script"
cmp -s "$OUT" "$UNPACKED/usr/share/zsh/vendor-completions/_korro" ||
  fail "the packaged zsh script is not what the packaged korro writes"
gzip -dc "$UNPACKED/usr/share/man/man1/korro.1.gz" | grep -q '^\.SH ENVIRONMENT' ||
  fail "the packaged man page does not unzip to a page"

begin_case "the copyright file names the MIT (Expat) license with its text"
COPYRIGHT=$UNPACKED/usr/share/doc/korro/copyright
head -n 1 "$COPYRIGHT" |
  grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "the copyright file is not in the machine-readable format"
grep -qx 'Copyright: [0-9]* Korro maintainers' "$COPYRIGHT" || fail "no Korro maintainers copyright"
[[ $(grep -c '^License: Expat$' "$COPYRIGHT") == 2 ]] || fail "Files: * is not under the Expat license"
grep -q 'Permission is hereby granted, free of charge' "$COPYRIGHT" || fail "the license text is missing"

begin_case "lintian reports no errors"
lintian --tag-display-limit 0 "$DEB" >"$CASE_DIR/lintian" 2>&1
if grep -q '^E: ' "$CASE_DIR/lintian"; then
  fail "lintian errors"
  sed 's/^/    /' "$CASE_DIR/lintian" >&2
fi
# Warnings are allowed but shown, so that they get looked at.
grep '^W: ' "$CASE_DIR/lintian" | sed 's/^/  # /'

finish
