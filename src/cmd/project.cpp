/*
 * Builds and runs the remote command for verbs that act on a project, taking the project from the
 * first word or else from the git remotes.
 */
#include "cmd/root.hpp"

namespace cmd {

base::Status runProjectCommand(std::string_view verb, bool tty, const cli::Args& args) {
  std::string project;
  if (!args.empty()) {
    project = args[0];
  } else {
    base::Result<std::string> detected = getProjectFromGit();
    if (!detected) {
      return base::Error("project not specified and couldn't detect from git: " +
                         detected.error().message());
    }
    project = detected.value();
  }
  std::vector<std::string> sshArgs{std::string(verb), project};
  // An empty second word is left out, not sent as an empty argument.
  if (args.size() >= 2 && !args[1].empty()) sshArgs.push_back(args[1]);
  return runSSH(tty, sshArgs);
}

}  // namespace cmd
