#include "cmd/root.hpp"

namespace cmd {
namespace {
base::Status runBuild(cli::Command&, const cli::Args& args) {
  return runProjectCommand("build", false, args);
}
}  // namespace

cli::Command& buildCmd() {
  static cli::Command cmd = [] {
    cli::Command c;
    c.use = "build [project] [branch]";
    c.shortDesc = "Re-run build script in existing container";
    c.longDesc = "Re-run the build script in an existing Korro container";
    c.handler = runBuild;
    return c;
  }();
  return cmd;
}

}  // namespace cmd
