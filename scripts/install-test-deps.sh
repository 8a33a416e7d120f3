#!/usr/bin/env bash
# Installs the Debian packages of scripts/test-packages.txt that are missing
# (only when running as root) and PowerShell for the completion tests.
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t wanted < <(grep -v '^\s*#' scripts/test-packages.txt | sed 's/\s*#.*//' | grep -v '^\s*$' | sort -u)
missing=()
for pkg in "${wanted[@]}"; do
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

if [[ -x scripts/install-pwsh.sh ]]; then
  scripts/install-pwsh.sh >/dev/null
fi
