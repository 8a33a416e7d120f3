/*
 * Turns a remote verb and its arguments into an attached ssh run on the service's account and
 * returns that run's status unchanged.
 */
#include "cmd/root.hpp"
#include "cmd/service_host.hpp"
#include "proc/runner.hpp"

namespace cmd {

std::string_view serviceHost() {
  return kServiceHost;
}

std::string serviceDestination() {
  return "git@" + std::string(serviceHost());
}

base::Status runSSH(bool tty, const std::vector<std::string>& args) {
  std::vector<std::string> sshArgs;
  sshArgs.reserve(args.size() + 2);
  // Behind the verb, -t would reach the remote command instead of ssh.
  if (tty) sshArgs.push_back("-t");
  sshArgs.push_back(serviceDestination());
  sshArgs.insert(sshArgs.end(), args.begin(), args.end());
  return proc::runner().runAttached("ssh", sshArgs);
}

}  // namespace cmd
