/*
 * Defines the `build` command, whose handler passes its words to runProjectCommand, where a
 * project left out is looked up from git.
 */
#include "cmd/root.hpp"

namespace cmd {
namespace {
base::Status runBuild(cli::Command&, const cli::Args& args) {
  return runProjectCommand("build", false, args);
}
}  // namespace

cli::Command& buildCmd() {
  static cli::Command cmd =
      serviceCommand("build [project] [branch]", "Re-run build script in existing container",
                     "Re-run the build script in an existing Korro container", runBuild);
  return cmd;
}

}  // namespace cmd
