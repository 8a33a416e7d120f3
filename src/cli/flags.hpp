#pragma once
// Parsing a command's words against its (boolean) flags.
#include "base/result.hpp"
#include "cli/command.hpp"

namespace cli {

// Sets the flags found in `words` and returns the positional words in order.
// The first error ends parsing.
base::Result<Args> parseFlags(FlagSet& flags, const Args& words);

// The boolean texts accepted as flag values; nullopt for anything else.
std::optional<bool> parseBoolText(std::string_view text);

}  // namespace cli
