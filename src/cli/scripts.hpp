#pragma once
// Completion scripts for the supported shells, generated for a program name.
#include <span>
#include <string>
#include <string_view>

namespace cli {

// One row per shell. A new shell is a row here, its script file in scripts/
// (embedded by cmake/EmbedScripts.cmake) and its row in cmake/Shells.cmake.
struct ShellScript {
  std::string_view name;      // the `completion` subcommand
  std::string_view script;    // the template, from scripts/
  std::string_view longHelp;  // how to load it; "%[1]s" stands for the program
  bool flagsInUseLine = true;
};

// Every shell, in the order `completion` lists them.
std::span<const ShellScript> shells();
// The shell called `name`, or nullptr.
const ShellScript* findShell(std::string_view name);

// The whole script text for `shell`, registering completion for `programName` and
// sending its requests as __complete (descriptions) or __completeNoDesc.
std::string genCompletionScript(const ShellScript& shell, std::string_view programName,
                                bool descriptions);

}  // namespace cli
