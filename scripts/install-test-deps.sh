#!/usr/bin/env bash
# Installs what the named test suites need (scripts/test-packages.txt says
# which suite needs which package): the missing Debian packages, only when
# running as root, and PowerShell as a .NET tool. With no suite named, what
# every suite needs.
#
#   scripts/install-test-deps.sh [SUITE...]
set -euo pipefail
cd "$(dirname "$0")/.."

for suite in "$@"; do
  if [[ $suite != linux && ! -e scripts/suites/$suite.sh ]]; then
    echo "no suite named $suite (see scripts/suites/)" >&2
    exit 2
  fi
done

# The packages of the lines that name one of the suites, or all.
mapfile -t wanted < <(sed 's/#.*//' scripts/test-packages.txt | awk -v suites="$*" '
  BEGIN { n = split(suites, s, " "); for (i = 1; i <= n; i++) named[s[i]] = 1 }
  NF >= 2 { for (i = 2; i <= NF; i++) if (n == 0 || $i == "all" || $i in named) { print $1; next } }' |
  sort -u)
pwsh=0
missing=()
for pkg in "${wanted[@]}"; do
  if [[ $pkg == pwsh ]]; then
    pwsh=1
    continue
  fi
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
done

if ((${#missing[@]})); then
  if [[ $(id -u) -ne 0 ]]; then
    echo "install-test-deps: missing packages (run as root to install): ${missing[*]}" >&2
    exit 1
  fi
  echo "install-test-deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq </dev/null
  apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null >/dev/null
fi

# Debian has no .NET SDK: without one the PowerShell tests fail and say why,
# and every other test still runs.
if ((pwsh)) && ! scripts/install-pwsh.sh >/dev/null; then
  echo "install-test-deps: PowerShell is missing; its tests will fail" >&2
fi
