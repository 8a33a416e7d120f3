#pragma once
// Help and usage text, generated from the command records, and the `help` command.
#include <string>

#include "cli/command.hpp"

namespace cli {

// Gives `cmd` the help flag unless it has a flag named "help" already.
void attachHelp(Command& cmd);
// The usage text; always ends with a line feed.
std::string usageText(Command& cmd);
// Description and usage text, on standard output.
void showHelp(Command& cmd);
// Usage text alone, on standard error.
void showUsage(Command& cmd);
// The flag table of a usage text.
std::string flagListing(const FlagSet& flags);
// Makes the `help` command the root's last child (created on first use).
void addHelpCommand(Command& root);

}  // namespace cli
