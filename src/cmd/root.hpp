#pragma once
// korro's command tree and the service's outside interfaces.
#include <string>
#include <vector>

#include "base/result.hpp"
#include "cli/command.hpp"

namespace cmd {

cli::Command& rootCmd();
cli::Command& buildCmd();
cli::Command& rebuildCmd();
cli::Command& shellCmd();
cli::Command& addMemberCmd();

// A service command's record: names, descriptions and handler.
cli::Command serviceCommand(std::string use, std::string shortDesc, std::string longDesc,
                            cli::Handler handler);

// Attaches the service commands to the root (once per process).
void registerCommands();

// Runs the program on its arguments (without the program name); the exit status.
int Execute(const std::vector<std::string>& args);

// The service's host name, fixed at build time.
std::string_view serviceHost();
// The service's account on that host, as ssh and scp-style remote URLs name it.
std::string serviceDestination();

// Runs ssh against the service's account with `args` (the remote verb first),
// requesting a remote terminal when `tty` is true.
base::Status runSSH(bool tty, const std::vector<std::string>& args);

// The project named by the current repository's remotes.
base::Result<std::string> getProjectFromGit();
// The project in the URL of one remote.
base::Result<std::string> extractProject(const std::string& remote);
// The parsing half of extractProject, on a URL already read from git.
base::Result<std::string> projectFromUrl(const std::string& remote, std::string_view rawUrl);

// Shared by build, rebuild and shell: project (given or detected), branch, ssh.
base::Status runProjectCommand(std::string_view verb, bool tty, const cli::Args& args);

}  // namespace cmd
