# shellcheck shell=bash
# shellcheck disable=SC2034 # the texts are for the test files
# Expected help and usage texts of korro's command tree, shared by the tests.
# Each variable holds the text exactly, ending with its final line feed.

# define NAME <<'EOF' ... EOF: NAME holds the here-document byte for byte.
define() { IFS= read -r -d '' "$1" || true; }

# shellcheck source=SCRIPTDIR/root_commands.sh
source "$(dirname "${BASH_SOURCE[0]}")/root_commands.sh"

# Detection's two failures; HOST is the service host (lib.sh).
NOT_IN_REPO="project not specified and couldn't detect from git: not in a git repository"
NO_REMOTE="project not specified and couldn't detect from git: no git remote found pointing to $HOST (expected format: git@$HOST:org/project)"

ROOT_FOOTER='Use "korro [command] --help" for more information about a command.
'

# The root's usage once it has its help flag (every path but a rejected help topic).
ROOT_USAGE="\
Usage:
  korro [command]

$ROOT_ROWS
Flags:
  -h, --help   help for korro

$ROOT_FOOTER"

# The root's usage written for a rejected help topic: the root never got its flag.
ROOT_USAGE_NO_FLAGS="\
Usage:
  korro [command]

$ROOT_ROWS
$ROOT_FOOTER"

ROOT_HELP="\
Korro is a CLI tool that wraps SSH commands for the Korro deployment platform

$ROOT_USAGE"

# service_usage NAME SYNOPSIS: usage of a command whose only flag is the help flag.
service_usage() {
  printf 'Usage:\n  korro %s [flags]\n\nFlags:\n  -h, --help   help for %s\n' "$2" "$1"
}

BUILD_USAGE=$(service_usage build 'build [project] [branch]')$NL
REBUILD_USAGE=$(service_usage rebuild 'rebuild [project] [branch]')$NL
SHELL_USAGE=$(service_usage shell 'shell [project] [branch]')$NL
ADD_MEMBER_USAGE=$(service_usage add-member 'add-member <org> <ssh-key>')$NL
HELP_USAGE=$(service_usage help 'help [command]')$NL

BUILD_HELP="Re-run the build script in an existing Korro container

$BUILD_USAGE"
REBUILD_HELP="Perform a full rebuild of a Korro project with a fresh container

$REBUILD_USAGE"
SHELL_HELP="Open an interactive shell in a Korro container

$SHELL_USAGE"
ADD_MEMBER_HELP="Add a user to a Korro organization (owner only)

$ADD_MEMBER_USAGE"
HELP_HELP="Help provides help for any command in the application.
Simply type korro help [path to command] for full details.

$HELP_USAGE"

COMPLETION_USAGE="\
Usage:
  korro completion [command]

Available Commands:
$(for row in "${SHELL_DESC[@]}"; do printf '  %-*s  %s\n' "$SHELL_WIDTH" "${row%%"$TAB"*}" "${row#*"$TAB"}"; done)

Flags:
  -h, --help   help for completion

Use \"korro completion [command] --help\" for more information about a command.
"

COMPLETION_HELP="\
Generate the autocompletion script for korro for the specified shell.
See each sub-command's help for details on how to use the generated script.

$COMPLETION_USAGE"

# script_usage SHELL [MARKER]: usage of a script command; bash has no [flags] marker.
script_usage() {
  printf 'Usage:\n  korro completion %s%s\n\nFlags:\n' "$1" "${2-}"
  printf '  -h, --help              help for %s\n' "$1"
  printf '      --no-descriptions   disable completion descriptions\n'
}

BASH_USAGE=$(script_usage bash)$NL
ZSH_USAGE=$(script_usage zsh ' [flags]')$NL
FISH_USAGE=$(script_usage fish ' [flags]')$NL
POWERSHELL_USAGE=$(script_usage powershell ' [flags]')$NL

define BASH_LONG <<'EOF'
Generate the autocompletion script for the bash shell.

This script depends on the 'bash-completion' package.
If it is not installed already, you can install it via your OS's package manager.

To load completions in your current shell session:

	source <(korro completion bash)

To load completions for every new session, execute once:

#### Linux:

	korro completion bash > /etc/bash_completion.d/korro

#### macOS:

	korro completion bash > $(brew --prefix)/etc/bash_completion.d/korro

You will need to start a new shell for this setup to take effect.

EOF

define ZSH_LONG <<'EOF'
Generate the autocompletion script for the zsh shell.

If shell completion is not already enabled in your environment you will need
to enable it.  You can execute the following once:

	echo "autoload -U compinit; compinit" >> ~/.zshrc

To load completions in your current shell session:

	source <(korro completion zsh)

To load completions for every new session, execute once:

#### Linux:

	korro completion zsh > "${fpath[1]}/_korro"

#### macOS:

	korro completion zsh > $(brew --prefix)/share/zsh/site-functions/_korro

You will need to start a new shell for this setup to take effect.

EOF

define FISH_LONG <<'EOF'
Generate the autocompletion script for the fish shell.

To load completions in your current shell session:

	korro completion fish | source

To load completions for every new session, execute once:

	korro completion fish > ~/.config/fish/completions/korro.fish

You will need to start a new shell for this setup to take effect.

EOF

define POWERSHELL_LONG <<'EOF'
Generate the autocompletion script for powershell.

To load completions in your current shell session:

	korro completion powershell | Out-String | Invoke-Expression

To load completions for every new session, add the output of the above command
to your powershell profile.

EOF

BASH_HELP=$BASH_LONG$BASH_USAGE
ZSH_HELP=$ZSH_LONG$ZSH_USAGE
FISH_HELP=$FISH_LONG$FISH_USAGE
POWERSHELL_HELP=$POWERSHELL_LONG$POWERSHELL_USAGE

# The hidden completion request's usage: no [flags] marker, and its alias listed.
COMPLETE_USAGE="\
Usage:
  korro __complete [command-line]

Aliases:
  __complete, __completeNoDesc

Flags:
  -h, --help   help for __complete
"
