#pragma once
// A small command tree of its own for the frame's tests:
//   app
//     deploy, status (runnable), remote (group) -> add (runnable)
#include "cli/command.hpp"

namespace frame_test {

using cli::Args;
using cli::Command;

inline base::Status succeed(Command&, const Args&) {
  return std::nullopt;
}

struct Tree {
  Command root, deploy, status, remote, add;
  Tree() {
    root.use = "app";
    root.longDesc = "App does things";
    deploy.use = "deploy [target]";
    deploy.shortDesc = "Deploy it";
    deploy.handler = succeed;
    status.use = "status";
    status.shortDesc = "Show status";
    status.handler = succeed;
    remote.use = "remote";
    remote.shortDesc = "Manage remotes";
    add.use = "add <name>";
    add.shortDesc = "Add a remote";
    add.handler = succeed;
    add.argRule = cli::ArgRule::exactly(1);
    root.addChild(deploy);
    root.addChild(status);
    root.addChild(remote);
    remote.addChild(add);
  }
};

}  // namespace frame_test
