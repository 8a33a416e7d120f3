/*
 * Defines the rebuild command, whose handler passes its verb and arguments on to runProjectCommand
 * without asking for a remote terminal.
 */
#include "cmd/root.hpp"

namespace cmd {
namespace {
base::Status runRebuild(cli::Command&, const cli::Args& args) {
  return runProjectCommand("rebuild", false, args);
}
}  // namespace

cli::Command& rebuildCmd() {
  static cli::Command cmd = serviceCommand(
      "rebuild [project] [branch]", "Full rebuild with fresh container",
      "Perform a full rebuild of a Korro project with a fresh container", runRebuild);
  return cmd;
}

}  // namespace cmd
