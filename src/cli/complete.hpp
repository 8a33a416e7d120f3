#pragma once
// Shell completion: the hidden request command that answers the scripts, the
// `completion` command with one script command per shell, and the computation.
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "cli/command.hpp"

namespace cli {

inline constexpr std::string_view kCompleteCmdName = "__complete";
inline constexpr std::string_view kCompleteNoDescCmdName = "__completeNoDesc";
inline constexpr std::string_view kActiveHelpMarker = "_activeHelp_ ";
// Program-independent settings, read with the same suffixes as the program's own.
inline constexpr std::string_view kGlobalDescriptionsVar = "CLI_COMPLETION_DESCRIPTIONS";
inline constexpr std::string_view kGlobalActiveHelpVar = "CLI_ACTIVE_HELP";

struct CompletionResult {
  Command* cmd = nullptr;
  Completions completions;
  base::Status error;
};

// Candidates for the last of `args` (the partial word), with the words before it.
CompletionResult computeCompletions(Command& root, const Args& args);

// "<PROGRAM>_<SUFFIX>" in upper case, other characters than A-Z, 0-9, _ as "_".
std::string envConfigName(std::string_view program, std::string_view suffix);

// Names of the set bits, as the request command reports them.
std::string directiveNames(int directive);

// The hidden request command (created once).
Command& completeCommand();
// `completion` with its four script commands for ROOT (created once per root).
Command& completionCommand(const Command& root);

// A completion function offering nothing, not even file names.
Completions noFileCompletions(Command& cmd, const Args& args, std::string_view partial);

}  // namespace cli
