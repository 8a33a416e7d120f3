// Completion answers and their settings on the frame's own tree.
#include <gtest/gtest.h>

#include "cli/complete.hpp"
#include "frame_tree.hpp"

namespace {

using cli::Args;
using cli::Command;
using frame_test::Tree;

TEST(Completion, EnvConfigNameAndDirectives) {
  EXPECT_EQ(cli::envConfigName("korro", "ACTIVE_HELP"), "KORRO_ACTIVE_HELP");
  // Every letter and digit is kept, at both ends of each range.
  EXPECT_EQ(
      cli::envConfigName("abcdefghijklmnopqrstuvwxyz", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"),
      "ABCDEFGHIJKLMNOPQRSTUVWXYZ_ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
  EXPECT_EQ(cli::envConfigName("@[`{/:", "x"), "_______X");
  EXPECT_EQ(cli::envConfigName("my-tool.v2", "COMPLETION_DESCRIPTIONS"),
            "MY_TOOL_V2_COMPLETION_DESCRIPTIONS");
  EXPECT_EQ(cli::directiveNames(0), "ShellCompDirectiveDefault");
  EXPECT_EQ(cli::directiveNames(6), "ShellCompDirectiveNoSpace, ShellCompDirectiveNoFileComp");
  EXPECT_EQ(cli::directiveNames(63).substr(0, 24), "ShellCompDirectiveError,");
  EXPECT_EQ(cli::directiveNames(64), "ERROR: unexpected ShellCompDirective value: 64");
}

TEST(Completion, NestedGroupAndFlagsSetOnLine) {
  Tree t;
  cli::CompletionResult r = cli::computeCompletions(t.root, {"remote", ""});
  EXPECT_EQ(r.completions.candidates, Args{"add\tAdd a remote"});
  EXPECT_EQ(r.completions.directive, cli::kDirectiveNoFileComp);
  // Once one of the command's flags is on the line, children are not offered.
  Tree t2;
  r = cli::computeCompletions(t2.root, {"remote", "--help=false", ""});
  EXPECT_TRUE(r.completions.candidates.empty());
  EXPECT_EQ(r.completions.directive, cli::kDirectiveNoFileComp);
}

// The partial word after "--" is never a flag, and words after "--" are never
// parsed as flags; words before it still are.
TEST(Completion, DoubleDashEndsTheFlags) {
  struct Case {
    Args line;
    Args candidates;
    int directive;
    bool error;
  };
  const Case cases[] = {
      {{"remote", "--", ""}, {"add\tAdd a remote"}, cli::kDirectiveNoFileComp, false},
      {{"remote", "--", "-"}, {}, cli::kDirectiveNoFileComp, false},
      {{"remote", "--", "--bogus", ""}, {}, cli::kDirectiveDefault, false},
      {{"remote", "--", "--", ""}, {}, cli::kDirectiveDefault, false},
      {{"remote", "--bogus", "--", ""}, {}, cli::kDirectiveDefault, true},
      {{"remote", "-h", "--", "-"}, {}, cli::kDirectiveNoFileComp, false},
      {{"remote", "-"},
       {"--help\thelp for remote", "-h\thelp for remote"},
       cli::kDirectiveNoFileComp,
       false},
  };
  for (const Case& c : cases) {
    Tree t;
    cli::CompletionResult r = cli::computeCompletions(t.root, c.line);
    std::string line = ::testing::PrintToString(c.line);
    EXPECT_EQ(r.error.has_value(), c.error) << line;
    EXPECT_EQ(r.completions.candidates, c.candidates) << line;
    EXPECT_EQ(r.completions.directive, c.directive) << line;
  }
}

}  // namespace
