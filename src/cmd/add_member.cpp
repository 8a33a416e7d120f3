#include "cmd/root.hpp"

namespace cmd {
namespace {
// The key text travels as one argument, blanks and all.
base::Status runAddMember(cli::Command&, const cli::Args& args) {
  return runSSH(false, {"add-member", args[0], args[1]});
}
}  // namespace

cli::Command& addMemberCmd() {
  static cli::Command cmd = [] {
    cli::Command c;
    c.use = "add-member <org> <ssh-key>";
    c.shortDesc = "Add a user to an organization";
    c.longDesc = "Add a user to a Korro organization (owner only)";
    c.handler = runAddMember;
    return c;
  }();
  return cmd;
}

}  // namespace cmd
