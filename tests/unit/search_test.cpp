// The frame's command search, its suggestions and the argument rules.
#include <gtest/gtest.h>

#include "cli/search.hpp"
#include "frame_tree.hpp"

namespace {

using cli::Args;
using cli::Command;
using frame_test::succeed;
using frame_test::Tree;

// One search: `left` is what remains of `words` once the command names that were followed are
// taken out, with flags and their values kept in order. An empty `error` means the search must
// succeed.
struct SearchCase {
  Args words;
  std::string chosen;  // command path
  Args left;
  std::string error;
};

TEST(CommandSearch, Table) {
  // Flags before a command name are stepped over: in {"-x", "v", "deploy", "a"} -x takes v, deploy
  // is followed and removed, and -x v a is left. After "--" no word is taken as a command. A
  // failed search still yields the root and all the words.
  const SearchCase cases[] = {
      {{}, "app", {}, ""},
      {{"deploy", "prod"}, "app deploy", {"prod"}, ""},
      {{"-x", "deploy"}, "app", {"-x", "deploy"}, ""},  // -x takes deploy
      {{"-x", "v", "deploy", "a"}, "app deploy", {"-x", "v", "a"}, ""},
      {{"--flag=1", "deploy"}, "app deploy", {"--flag=1"}, ""},
      {{"", "deploy"}, "app deploy", {""}, ""},
      {{"--", "deploy"}, "app", {"--", "deploy"}, ""},
      {{"remote", "add", "origin"}, "app remote add", {"origin"}, ""},
      {{"deploy", "deploy"}, "app deploy", {"deploy"}, ""},  // only the first is removed
      {{"remote", "nope"}, "app remote", {"nope"}, ""},      // only the root is checked
      {{"Deploy"},
       "app",
       {"Deploy"},
       "unknown command \"Deploy\" for \"app\"\n\nDid you mean this?\n\tdeploy\n"},
      {{"-x", "a", "zzz"}, "app", {"-x", "a", "zzz"}, "unknown command \"zzz\" for \"app\""},
  };
  for (const SearchCase& c : cases) {
    Tree t;
    SCOPED_TRACE(::testing::PrintToString(c.words));
    cli::SearchResult r = cli::findCommand(t.root, c.words);
    EXPECT_EQ(r.cmd->path(), c.chosen);
    EXPECT_EQ(r.args, c.left);
    EXPECT_EQ(r.error ? r.error->message() : "", c.error);
  }
}

TEST(Suggestions, DistanceAndPrefix) {
  EXPECT_EQ(cli::editDistance("", "abc"), 3u);
  EXPECT_EQ(cli::editDistance("kitten", "sitting"), 3u);
  // Two swapped letters count as two edits.
  EXPECT_EQ(cli::editDistance("bulid", "build"), 2u);
  Tree t;
  Command hidden;
  // It starts with "dep", is two edits from it and has a handler, so only `hidden` keeps it out of
  // the suggestions.
  hidden.use = "deplo";
  hidden.hidden = true;
  hidden.handler = succeed;
  t.root.addChild(hidden);
  // deploy is three edits from "dep", too far by distance; it is listed because it starts with the
  // word.
  EXPECT_EQ(cli::suggestionBlock(t.root, "dep"), "\n\nDid you mean this?\n\tdeploy\n");
  // Case is ignored: compared as written, STATU and status have no letter in common.
  EXPECT_EQ(cli::suggestionBlock(t.root, "STATU"), "\n\nDid you mean this?\n\tstatus\n");
  EXPECT_EQ(cli::suggestionBlock(t.root, "rem"), "\n\nDid you mean this?\n\tremote\n");
  EXPECT_EQ(cli::suggestionBlock(t.root, "zzzz"), "");
  // Two characters more or fewer are still near; three more are not.
  EXPECT_EQ(cli::suggestionBlock(t.root, "deployxx"), "\n\nDid you mean this?\n\tdeploy\n");
  EXPECT_EQ(cli::suggestionBlock(t.root, "tatu"), "\n\nDid you mean this?\n\tstatus\n");
  EXPECT_EQ(cli::suggestionBlock(t.root, "deployxxx"), "");
}

TEST(ArgRules, Messages) {
  Command cmd;
  cmd.use = "x";
  cmd.argRule = cli::ArgRule::exactly(2);
  EXPECT_EQ(cli::checkArgs(cmd, {"a"})->message(), "accepts 2 arg(s), received 1");
  EXPECT_FALSE(cli::checkArgs(cmd, {"a", "b"}));
  cmd.argRule = cli::ArgRule::atLeast(1);
  EXPECT_EQ(cli::checkArgs(cmd, {})->message(), "requires at least 1 arg(s), only received 0");
  cmd.argRule = cli::ArgRule::none();
  // Where no arguments are allowed, one is reported as an unknown command, quoted with its blank
  // intact.
  EXPECT_EQ(cli::checkArgs(cmd, {"a b"})->message(), "unknown command \"a b\" for \"x\"");
}

}  // namespace
