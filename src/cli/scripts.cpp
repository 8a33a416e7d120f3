#include "cli/scripts.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "cli/complete.hpp"

// The script files of src/cli/scripts/, compiled in by cmake/EmbedScripts.cmake.
namespace cli::embedded {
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
constexpr std::string_view kNameToken = "PROGNAME";
constexpr std::string_view kIdentifierToken = "PROGIDENT";
constexpr std::string_view kRequestToken = "REQCMD";
constexpr std::string_view kActiveHelpToken = "ACTIVEHELPVAR";

constexpr size_t kHeaderNameWidth = 36;

std::string_view scriptTemplate(Shell shell) {
  switch (shell) {
    case Shell::Bash:
      return embedded::bash;
    case Shell::Zsh:
      return embedded::zsh;
    case Shell::Fish:
      return embedded::fish;
    case Shell::PowerShell:
      return embedded::powershell;
  }
  return embedded::bash;
}

// The name left-aligned in the header's fixed field; a longer name is kept whole.
std::string headerName(std::string_view name) {
  std::string field(name);
  if (field.size() < kHeaderNameWidth) field.append(kHeaderNameWidth - field.size(), ' ');
  return field;
}

// fish and PowerShell identifiers cannot hold "-" or ":".
std::string identifierForm(std::string_view name) {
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
    const auto match =
        std::find_if(substitutions.begin(), substitutions.end(),
                     [&](const Substitution& s) { return text.substr(pos).starts_with(s.first); });
    if (match == substitutions.end()) {
      result += text[pos++];
      continue;
    }
    result += match->second;
    pos += match->first.size();
  }
  return result;
}

}  // namespace

std::string genCompletionScript(Shell shell, std::string_view programName, bool descriptions) {
  return substitute(
      scriptTemplate(shell),
      {{
          {kHeaderNameToken, headerName(programName)},
          {kNameToken, std::string(programName)},
          {kIdentifierToken, identifierForm(programName)},
          {kRequestToken, std::string(descriptions ? kCompleteCmdName : kCompleteNoDescCmdName)},
          {kActiveHelpToken, envConfigName(programName, "ACTIVE_HELP")},
      }});
}

}  // namespace cli
