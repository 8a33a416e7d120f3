#include "cmd/root.hpp"

namespace cmd {
namespace {
// The only command that asks ssh for a remote terminal.
base::Status runShell(cli::Command&, const cli::Args& args) {
  return runProjectCommand("shell", true, args);
}
}  // namespace

cli::Command& shellCmd() {
  static cli::Command cmd =
      serviceCommand("shell [project] [branch]", "Open an interactive shell in a container",
                     "Open an interactive shell in a Korro container", runShell);
  return cmd;
}

}  // namespace cmd
