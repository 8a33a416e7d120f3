#!/usr/bin/env bash
# Installs PowerShell 7.6 as a .NET global tool (~/.dotnet/tools/pwsh) unless a
# pwsh of that series is already there. The completion tests drive it.
set -euo pipefail

version=7.6.9
tool="$HOME/.dotnet/tools/pwsh"

if [[ -x $tool ]] && "$tool" -NoProfile -NonInteractive -Command '$PSVersionTable.PSVersion.ToString()' </dev/null |
  grep -q '^7\.6\.'; then
  exit 0
fi
if ! command -v dotnet >/dev/null; then
  echo "install-pwsh: dotnet is missing; PowerShell comes as a .NET tool" >&2
  exit 1
fi
export DOTNET_CLI_TELEMETRY_OPTOUT=1 DOTNET_NOLOGO=1 DOTNET_SKIP_FIRST_TIME_EXPERIENCE=1
if [[ -e $tool ]]; then
  dotnet tool update --global PowerShell --version "$version" </dev/null
else
  dotnet tool install --global PowerShell --version "$version" </dev/null
fi
"$tool" -NoProfile -NonInteractive -Command '$PSVersionTable.PSVersion.ToString()' </dev/null
