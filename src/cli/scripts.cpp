/*
 * Generates shell completion scripts by filling five tokens in embedded templates. shells() holds
 * the table of shells, findShell picks a row by name, and genCompletionScript computes the values
 * for one program and passes them with the row's template to substitute. The long help texts are
 * separate from this: their "%[1]s" is not one of the tokens and stays in place here.
 */
#include "cli/scripts.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "cli/complete.hpp"

// The script files of src/cli/scripts/, compiled in by cmake/EmbedScripts.cmake.
namespace cli::embedded {
// A const at namespace scope has internal linkage by default; extern makes these names refer to
// the definitions in another source file.
extern const std::string_view bash;
extern const std::string_view zsh;
extern const std::string_view fish;
extern const std::string_view powershell;
}  // namespace cli::embedded

namespace cli {
namespace {

// Tokens in the script files, chosen to read as plain identifiers so the files
// stay valid for the shells' syntax checks.
constexpr std::string_view kHeaderNameToken = "PROGFIELD";
// No token is a prefix of another, so the order of the substitution table does not affect which
// one matches.
constexpr std::string_view kNameToken = "PROGNAME";
constexpr std::string_view kIdentifierToken = "PROGIDENT";
constexpr std::string_view kRequestToken = "REQCMD";
constexpr std::string_view kActiveHelpToken = "ACTIVEHELPVAR";

constexpr size_t kHeaderNameWidth = 36;

constexpr std::string_view kBashLong =
    "Generate the autocompletion script for the bash shell.\n\n"
    "This script depends on the 'bash-completion' package.\n"
    "If it is not installed already, you can install it via your OS's package manager.\n\n"
    "To load completions in your current shell session:\n\n"
    "\tsource <(%[1]s completion bash)\n\n"
    "To load completions for every new session, execute once:\n\n"
    "#### Linux:\n\n"
    "\t%[1]s completion bash > /etc/bash_completion.d/%[1]s\n\n"
    "#### macOS:\n\n"
    "\t%[1]s completion bash > $(brew --prefix)/etc/bash_completion.d/%[1]s\n\n"
    "You will need to start a new shell for this setup to take effect.\n";

// compinit looks in the fpath directories for files whose names begin with "_", hence the
// underscore before the program name in the target paths.
constexpr std::string_view kZshLong =
    "Generate the autocompletion script for the zsh shell.\n\n"
    "If shell completion is not already enabled in your environment you will need\n"
    "to enable it.  You can execute the following once:\n\n"
    "\techo \"autoload -U compinit; compinit\" >> ~/.zshrc\n\n"
    "To load completions in your current shell session:\n\n"
    "\tsource <(%[1]s completion zsh)\n\n"
    "To load completions for every new session, execute once:\n\n"
    "#### Linux:\n\n"
    "\t%[1]s completion zsh > \"${fpath[1]}/_%[1]s\"\n\n"
    "#### macOS:\n\n"
    "\t%[1]s completion zsh > $(brew --prefix)/share/zsh/site-functions/_%[1]s\n\n"
    "You will need to start a new shell for this setup to take effect.\n";

// fish loads completions on demand from a file named after the command, so the target must be the
// program name plus ".fish".
constexpr std::string_view kFishLong =
    "Generate the autocompletion script for the fish shell.\n\n"
    "To load completions in your current shell session:\n\n"
    "\t%[1]s completion fish | source\n\n"
    "To load completions for every new session, execute once:\n\n"
    "\t%[1]s completion fish > ~/.config/fish/completions/%[1]s.fish\n\n"
    "You will need to start a new shell for this setup to take effect.\n";

// Out-String joins the output into one string; without it Invoke-Expression would receive the
// script line by line.
constexpr std::string_view kPowerShellLong =
    "Generate the autocompletion script for powershell.\n\n"
    "To load completions in your current shell session:\n\n"
    "\t%[1]s completion powershell | Out-String | Invoke-Expression\n\n"
    "To load completions for every new session, add the output of the above command\n"
    "to your powershell profile.\n";

// The name left-aligned in the header's fixed field; a longer name is kept whole.
std::string headerName(std::string_view name) {
  // A five-letter name gets 31 blanks to fill the 36 columns, which keeps text after the field
  // aligned.
  std::string field(name);
  if (field.size() < kHeaderNameWidth) field.append(kHeaderNameWidth - field.size(), ' ');
  return field;
}

// fish and PowerShell identifiers cannot hold "-" or ":".
std::string identifierForm(std::string_view name) {
  // "my-tool" becomes "my_tool". Other characters pass through unchanged, and names that differ
  // only in "-" and ":" give the same identifier.
  std::string ident(name);
  std::replace_if(
      ident.begin(), ident.end(), [](char c) { return c == '-' || c == ':'; }, '_');
  return ident;
}

using Substitution = std::pair<std::string_view, std::string>;

// One pass over the template, so a value that happens to contain a token is
// never substituted again.
std::string substitute(std::string_view text, const std::array<Substitution, 5>& substitutions) {
  std::string result;
  result.reserve(text.size() + 256);
  size_t pos = 0;
  while (pos < text.size()) {
    // Tokens match at any position, also inside a longer word: with "korro" as the name,
    // "_PROGNAME()" becomes "_korro()".
    const auto match =
        std::find_if(substitutions.begin(), substitutions.end(),
                     [&](const Substitution& s) { return text.substr(pos).starts_with(s.first); });
    if (match == substitutions.end()) {
      result += text[pos++];
      continue;
    }
    result += match->second;
    // Advances by the token's length in the template, not by the length of the value: in
    // "_PROGNAME()" pos goes from 1 to 9.
    pos += match->first.size();
  }
  return result;
}

}  // namespace

std::span<const ShellScript> shells() {
  // Being local, the table copies the embedded views on the first call and not during start-up,
  // when objects of another source file may not be initialized yet. Rows that leave out the last
  // field get flagsInUseLine = true.
  static const ShellScript kShells[] = {
      {"bash", embedded::bash, kBashLong, false},
      {"zsh", embedded::zsh, kZshLong},
      {"fish", embedded::fish, kFishLong},
      {"powershell", embedded::powershell, kPowerShellLong},
  };
  return kShells;
}

// The match is exact, so "Bash" finds nothing. The pointer leads into the static table and stays
// valid; the caller does not own it.
const ShellScript* findShell(std::string_view name) {
  for (const ShellScript& shell : shells()) {
    if (shell.name == name) return &shell;
  }
  return nullptr;
}

std::string genCompletionScript(const ShellScript& shell, std::string_view programName,
                                bool descriptions) {
  return substitute(
      shell.script,
      {{
          {kHeaderNameToken, headerName(programName)},
          {kNameToken, std::string(programName)},
          {kIdentifierToken, identifierForm(programName)},
          {kRequestToken, std::string(descriptions ? kCompleteCmdName : kCompleteNoDescCmdName)},
          {kActiveHelpToken, envConfigName(programName, "ACTIVE_HELP")},
      }});
}

}  // namespace cli
