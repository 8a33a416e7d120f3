// A whole root run: error lines, usage text, help and exit status.
#include <gtest/gtest.h>

#include "base/output.hpp"
#include "cli/execute.hpp"
#include "frame_tree.hpp"

namespace {

using cli::Args;
using cli::Command;
using frame_test::Tree;

// Runs the frame with output in buffers.
struct Captured {
  int status;
  std::string out, err;
};

Captured run(Command& root, const Args& words) {
  base::StringWriter out, err;
  base::setOutput(&out, &err);
  int status = cli::execute(root, words);
  base::setOutput(nullptr, nullptr);
  return {status, out.text, err.text};
}

TEST(Execute, ErrorPathsAndHelp) {
  Tree t;
  Captured c = run(t.root, {"remote", "add"});
  EXPECT_EQ(c.status, 1);
  EXPECT_EQ(c.out, "accepts 1 arg(s), received 0\n");
  EXPECT_EQ(c.err,
            "Error: accepts 1 arg(s), received 0\nUsage:\n  app remote add <name> [flags]\n\n"
            "Flags:\n  -h, --help   help for add\n\n");

  Tree t2;
  c = run(t2.root, {"remote", "add", "-h"});
  EXPECT_EQ(c.status, 0);
  EXPECT_EQ(c.out,
            "Add a remote\n\nUsage:\n  app remote add <name> [flags]\n\nFlags:\n"
            "  -h, --help   help for add\n");
  EXPECT_EQ(c.err, "");
}

// Two programs in one process (tests, fuzzers, the manual page tool): each
// one's completion scripts and help name that program, whichever ran first.
TEST(Execute, CompletionCommandsBelongToTheirOwnRoot) {
  Tree first;
  Tree second;
  second.root.use = "other";
  for (auto [root, name] : {std::pair<Command*, std::string>{&first.root, "app"},
                            {&second.root, "other"},
                            {&first.root, "app"}}) {
    Captured c = run(*root, {"completion", "bash"});
    EXPECT_EQ(c.status, 0);
    EXPECT_NE(c.out.find("# bash completion V2 for " + name + " "), std::string::npos) << name;
    c = run(*root, {"completion", "--help"});
    EXPECT_NE(
        c.out.find("Generate the autocompletion script for " + name + " for the specified shell"),
        std::string::npos)
        << name;
    EXPECT_NE(c.out.find("  " + name + " completion [command]"), std::string::npos) << name;
  }
}

}  // namespace
