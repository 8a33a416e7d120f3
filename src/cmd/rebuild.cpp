#include "cmd/root.hpp"

namespace cmd {
namespace {
base::Status runRebuild(cli::Command&, const cli::Args& args) {
  return runProjectCommand("rebuild", false, args);
}
}  // namespace

cli::Command& rebuildCmd() {
  static cli::Command cmd = [] {
    cli::Command c;
    c.use = "rebuild [project] [branch]";
    c.shortDesc = "Full rebuild with fresh container";
    c.longDesc = "Perform a full rebuild of a Korro project with a fresh container";
    c.handler = runRebuild;
    return c;
  }();
  return cmd;
}

}  // namespace cmd
