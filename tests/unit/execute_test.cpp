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

}  // namespace
