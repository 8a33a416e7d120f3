#pragma once
// The command search: walks the words of a command line down the tree.
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "cli/command.hpp"

namespace cli {

struct SearchResult {
  Command* cmd;        // the chosen command (where the search stopped, on error)
  Args args;           // the words left for it
  base::Status error;  // an unknown command at the root
};

SearchResult findCommand(Command& root, const Args& words);

// Levenshtein distance over bytes.
size_t editDistance(std::string_view a, std::string_view b);

// "\n\nDid you mean this?\n\t<name>\n..." for the root's children close to
// `typed`, or "" when none is.
std::string suggestionBlock(Command& root, std::string_view typed);

}  // namespace cli
