/*
 * Builds the command tree and runs it: Execute first hangs the service commands under the root,
 * then hands the root and the arguments to cli::execute.
 */
#include "cmd/root.hpp"

#include "cli/execute.hpp"

namespace cmd {

cli::Command& rootCmd() {
  static cli::Command cmd = [] {
    cli::Command c;
    c.use = "korro";
    c.shortDesc = "A CLI for interacting with Korro";
    c.longDesc = "Korro is a CLI tool that wraps SSH commands for the Korro deployment platform";
    return c;
  }();
  return cmd;
}

cli::Command serviceCommand(std::string use, std::string shortDesc, std::string longDesc,
                            cli::Handler handler) {
  cli::Command c;
  c.use = std::move(use);
  c.shortDesc = std::move(shortDesc);
  c.longDesc = std::move(longDesc);
  c.handler = handler;
  return c;
}

void registerCommands() {
  static bool registered = false;
  // Without this guard a second Execute in the same process would attach the same static commands
  // to the root again.
  if (registered) return;
  registered = true;
  addMemberCmd().argRule = cli::ArgRule::exactly(2);
  for (cli::Command* c : {&buildCmd(), &rebuildCmd(), &shellCmd(), &addMemberCmd()}) {
    rootCmd().addChild(*c);
  }
}

int Execute(const std::vector<std::string>& args) {
  registerCommands();
  return cli::execute(rootCmd(), args);
}

}  // namespace cmd
