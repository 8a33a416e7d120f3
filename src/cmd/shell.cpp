#include "cmd/root.hpp"

namespace cmd {
namespace {
// The only command that asks ssh for a remote terminal.
base::Status runShell(cli::Command&, const cli::Args& args) {
  return runProjectCommand("shell", true, args);
}
}  // namespace

cli::Command& shellCmd() {
  static cli::Command cmd = [] {
    cli::Command c;
    c.use = "shell [project] [branch]";
    c.shortDesc = "Open an interactive shell in a container";
    c.longDesc = "Open an interactive shell in a Korro container";
    c.handler = runShell;
    return c;
  }();
  return cmd;
}

}  // namespace cmd
