#include "cmd/root.hpp"

namespace cmd {
namespace {
// The key text travels as one argument, blanks and all.
base::Status runAddMember(cli::Command&, const cli::Args& args) {
  return runSSH(false, {"add-member", args[0], args[1]});
}
}  // namespace

cli::Command& addMemberCmd() {
  static cli::Command cmd =
      serviceCommand("add-member <org> <ssh-key>", "Add a user to an organization",
                     "Add a user to a Korro organization (owner only)", runAddMember);
  return cmd;
}

}  // namespace cmd
