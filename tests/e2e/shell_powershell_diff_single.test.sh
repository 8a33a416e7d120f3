#!/usr/bin/env bash
# PowerShell completion, differential, for words typed in single quotes: see
# shell_powershell_diff.sh.
# labels: slow
# seconds: 30
export DIFF_STYLE=single
# shellcheck source=SCRIPTDIR/shell_powershell_diff.sh
source "$(dirname "$0")/shell_powershell_diff.sh"
