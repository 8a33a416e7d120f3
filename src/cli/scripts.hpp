#pragma once
// Completion scripts for the supported shells, generated for a program name.
#include <string>
#include <string_view>

namespace cli {

enum class Shell { Bash, Zsh, Fish, PowerShell };

// The whole script text for `shell`, registering completion for `programName` and
// sending its requests as __complete (descriptions) or __completeNoDesc.
std::string genCompletionScript(Shell shell, std::string_view programName, bool descriptions);

}  // namespace cli
