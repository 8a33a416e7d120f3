// The command-line frame on a small tree of its own: flag parsing, the command
// search, suggestions, argument rules, help layout and completion answers.
#include <gtest/gtest.h>

#include "base/output.hpp"
#include "cli/complete.hpp"
#include "cli/execute.hpp"
#include "cli/flags.hpp"
#include "cli/help.hpp"
#include "cli/search.hpp"

namespace {

using cli::Args;
using cli::Command;

// Exercises the command-line frame from single functions up to whole runs. Most tests build their
// own Tree, whose runnable commands share this handler that does nothing and reports success, so
// an error seen in a test comes from the frame and not from a command. Tables cover parsing and
// the command search; run() sends a complete command line through cli::execute and collects both
// output streams and the exit status. Trees are rebuilt between runs because flag values are kept
// in the commands themselves.
base::Status succeed(Command&, const Args&) {
  return std::nullopt;
}

// app
//   deploy, status (runnable), remote (group) -> add (runnable)
struct Tree {
  // The links made in the constructor reach these very objects: UsageOfGroupAndLeaf edits t.add
  // afterwards and still gets the full path "app remote add" from it. They must stay in place
  // while the tree is in use.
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
    // No handler is set, which makes this a group: its usage line reads "app remote [command]".
    remote.use = "remote";
    remote.shortDesc = "Manage remotes";
    // The first word is the command's name, used in paths and in the search; the rest appears only
    // in the usage line.
    add.use = "add <name>";
    add.shortDesc = "Add a remote";
    add.handler = succeed;
    // Execute.ErrorPathsAndHelp depends on this rule to make "remote add" without a name fail.
    add.argRule = cli::ArgRule::exactly(1);
    root.addChild(deploy);
    root.addChild(status);
    root.addChild(remote);
    remote.addChild(add);
  }
};

// An empty error means the words must parse; only then are positional and help compared.
struct ParseCase {
  Args words;
  Args positional;
  std::string error;
  bool help;
};

TEST(FlagParsing, Table) {
  const ParseCase cases[] = {
      {{"a", "-h", "b"}, {"a", "b"}, "", true},
      {{"--help=false", "x"}, {"x"}, "", false},
      {{"-h=0"}, {}, "", false},
      {{"--", "-h", "--x"}, {"-h", "--x"}, "", false},
      {{"-", ""}, {"-", ""}, "", false},
      {{"--verbose"}, {}, "unknown flag: --verbose", false},
      {{"--foo=bar"}, {}, "unknown flag: --foo", false},
      {{"---x"}, {}, "bad flag syntax: ---x", false},
      {{"--=x"}, {}, "bad flag syntax: --=x", false},
      {{"-hx"}, {}, "unknown shorthand flag: 'x' in -x", false},
      {{"-h="}, {}, "unknown shorthand flag: '=' in -=", false},
      {{"-\xc3\xa9"}, {}, "unknown shorthand flag: '\xc3\xa9' in -\xc3\xa9", false},
      {{"--help=maybe"},
       {},
       "invalid argument \"maybe\" for \"-h, --help\" flag: parseBool: parsing \"maybe\": "
       "invalid syntax",
       false},
      {{"-h=\n"},
       {},
       "invalid argument \"\\n\" for \"-h, --help\" flag: parseBool: parsing \"\\n\": invalid "
       "syntax",
       false},
      {{"--bogus", "--help"}, {}, "unknown flag: --bogus", false},
  };
  for (const ParseCase& c : cases) {
    // A new command for each row, since the help value set by parsing stays in cmd.flags.
    Command cmd;
    cmd.use = "x";
    cli::attachHelp(cmd);
    base::Result<Args> r = cli::parseFlags(cmd.flags, c.words);
    SCOPED_TRACE(::testing::PrintToString(c.words));
    if (c.error.empty()) {
      // ASSERT leaves the whole test, so the value is never read from a failed result, and the
      // rows after a failure are not run.
      ASSERT_TRUE(r.ok()) << r.error().message();
      EXPECT_EQ(r.value(), c.positional);
      EXPECT_EQ(cmd.flags.lookup("help")->value, c.help);
    } else {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.error().message(), c.error);
    }
  }
}

TEST(FlagParsing, BoolTexts) {
  for (const char* t : {"1", "t", "T", "TRUE", "true", "True"})
    EXPECT_EQ(cli::parseBoolText(t), true);
  for (const char* t : {"0", "f", "F", "FALSE", "false", "False"})
    EXPECT_EQ(cli::parseBoolText(t), false);
  for (const char* t : {"", "yes", "tRUE", "2", " true"})
    EXPECT_EQ(cli::parseBoolText(t), std::nullopt);
}

// All three expectations are checked in every row, also when an error is expected: the search
// still reports a command and the words left over.
struct SearchCase {
  Args words;
  std::string chosen;  // command path
  Args left;
  std::string error;
};

// The search takes command names out of the words and keeps everything else in order. In {"-x",
// "v", "deploy", "a"} the unknown -x uses up v as its value, so deploy is the first name found,
// and -x, v and a are left. --flag=1 carries its value with it, so the next word is still a name.
// An empty word is passed over but kept, and "--" ends the search.
TEST(CommandSearch, Table) {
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
    // Turns a missing error into the empty string that the table uses for success.
    EXPECT_EQ(r.error ? r.error->message() : "", c.error);
  }
}

TEST(Suggestions, DistanceAndPrefix) {
  // Three insertions.
  EXPECT_EQ(cli::editDistance("", "abc"), 3u);
  // Two substitutions, k to s and e to i, and one added g.
  EXPECT_EQ(cli::editDistance("kitten", "sitting"), 3u);
  // Two swapped neighbours cost 2, as there is no single step for a swap.
  EXPECT_EQ(cli::editDistance("bulid", "build"), 2u);
  Tree t;
  // "deplo" starts with "dep" and has a handler, so only its hidden mark can keep it out of the
  // first suggestion below.
  Command hidden;
  hidden.use = "deplo";
  hidden.hidden = true;
  hidden.handler = succeed;
  t.root.addChild(hidden);
  // "dep" is three edits away from "deploy" but is a prefix of it; "STATU" shows that case is
  // ignored.
  EXPECT_EQ(cli::suggestionBlock(t.root, "dep"), "\n\nDid you mean this?\n\tdeploy\n");
  EXPECT_EQ(cli::suggestionBlock(t.root, "STATU"), "\n\nDid you mean this?\n\tstatus\n");
  EXPECT_EQ(cli::suggestionBlock(t.root, "rem"), "\n\nDid you mean this?\n\tremote\n");
  EXPECT_EQ(cli::suggestionBlock(t.root, "zzzz"), "");
}

TEST(ArgRules, Messages) {
  Command cmd;
  cmd.use = "x";
  cmd.argRule = cli::ArgRule::exactly(2);
  EXPECT_EQ(cli::checkArgs(cmd, {"a"})->message(), "accepts 2 arg(s), received 1");
  // An empty status means the arguments are accepted.
  EXPECT_FALSE(cli::checkArgs(cmd, {"a", "b"}));
  cmd.argRule = cli::ArgRule::atLeast(1);
  EXPECT_EQ(cli::checkArgs(cmd, {})->message(), "requires at least 1 arg(s), only received 0");
  cmd.argRule = cli::ArgRule::none();
  // With no arguments allowed, an extra word is reported as an unknown command instead of a count,
  // quoted whole with its space.
  EXPECT_EQ(cli::checkArgs(cmd, {"a b"})->message(), "unknown command \"a b\" for \"x\"");
}

TEST(Help, FlagListingAlignsDescriptions) {
  cli::FlagSet flags;
  // Added first but listed second, so the listing does not follow the order of adding.
  // Descriptions start after 15 columns: 2 of indent, 4 for "-h, ", 6 for "--help" and 3 of gap.
  // Continuation lines get the same 15 spaces.
  flags.add({"zeta", "", "last\nsecond line"});
  flags.add({"help", "h", "help for x"});
  // The last true hides the flag. Its name is two letters longer than "help", so the column would
  // also shift if hidden flags counted towards the width.
  flags.add({"hidden", "", "never shown", false, false, true});
  EXPECT_EQ(cli::flagListing(flags),
            "  -h, --help   help for x\n"
            "      --zeta   last\n"
            "               second line\n");
}

TEST(Help, UsageOfGroupAndLeaf) {
  Tree t;
  // Only remote gets a help flag here. That is why the usage of add below has neither "[flags]"
  // nor a Flags section, while the same command run through cli::execute shows both.
  cli::attachHelp(t.remote);
  EXPECT_EQ(cli::usageText(t.remote),
            "Usage:\n  app remote [command]\n\nAvailable Commands:\n"
            "  add         Add a remote\n\nFlags:\n  -h, --help   help for remote\n\n"
            "Use \"app remote [command] --help\" for more information about a command.\n");
  // The alias line starts with the command's own name, followed by the aliases.
  t.add.aliases = {"new"};
  EXPECT_EQ(cli::usageText(t.add), "Usage:\n  app remote add <name>\n\nAliases:\n  add, new\n");
}

// Runs the frame with output in buffers.
struct Captured {
  int status;
  std::string out, err;
};

Captured run(Command& root, const Args& words) {
  base::StringWriter out, err;
  base::setOutput(&out, &err);
  int status = cli::execute(root, words);
  // The writers are locals of this function, so the output must be detached from them before they
  // are destroyed.
  base::setOutput(nullptr, nullptr);
  return {status, out.text, err.text};
}

TEST(Execute, ErrorPathsAndHelp) {
  Tree t;
  Captured c = run(t.root, {"remote", "add"});
  EXPECT_EQ(c.status, 1);
  // The bare message goes to the output stream, while the error stream gets it with the "Error: "
  // prefix and the usage text.
  EXPECT_EQ(c.out, "accepts 1 arg(s), received 0\n");
  EXPECT_EQ(c.err,
            "Error: accepts 1 arg(s), received 0\nUsage:\n  app remote add <name> [flags]\n\n"
            "Flags:\n  -h, --help   help for add\n\n");

  Tree t2;
  // The required name is missing here too, yet the run succeeds: help is answered before the
  // argument rule can fail.
  c = run(t2.root, {"remote", "add", "-h"});
  EXPECT_EQ(c.status, 0);
  EXPECT_EQ(c.out,
            "Add a remote\n\nUsage:\n  app remote add <name> [flags]\n\nFlags:\n"
            "  -h, --help   help for add\n");
  EXPECT_EQ(c.err, "");
}

TEST(Completion, EnvConfigNameAndDirectives) {
  EXPECT_EQ(cli::envConfigName("korro", "ACTIVE_HELP"), "KORRO_ACTIVE_HELP");
  // Letters are raised to upper case, and the hyphen and the dot each become an underscore.
  EXPECT_EQ(cli::envConfigName("my-tool.v2", "COMPLETION_DESCRIPTIONS"),
            "MY_TOOL_V2_COMPLETION_DESCRIPTIONS");
  EXPECT_EQ(cli::directiveNames(0), "ShellCompDirectiveDefault");
  // 6 is 2 + 4, two bits and so two names.
  EXPECT_EQ(cli::directiveNames(6), "ShellCompDirectiveNoSpace, ShellCompDirectiveNoFileComp");
  // 63 sets all six low bits. The 24 characters compared include the comma, which shows that
  // another name follows the first.
  EXPECT_EQ(cli::directiveNames(63).substr(0, 24), "ShellCompDirectiveError,");
  // 64 is the first bit above those six, and it is reported as an error instead of being dropped.
  EXPECT_EQ(cli::directiveNames(64), "ERROR: unexpected ShellCompDirective value: 64");
}

TEST(Completion, NestedGroupAndFlagsSetOnLine) {
  Tree t;
  // The last word is the one being completed; empty, it matches every child. A candidate is the
  // name, a tab and the description.
  cli::CompletionResult r = cli::computeCompletions(t.root, {"remote", ""});
  EXPECT_EQ(r.completions.candidates, Args{"add\tAdd a remote"});
  EXPECT_EQ(r.completions.directive, cli::kDirectiveNoFileComp);
  // Once one of the command's flags is on the line, children are not offered.
  Tree t2;
  // What counts is that the flag was given, not its value: --help=false also stops the children
  // from being offered.
  r = cli::computeCompletions(t2.root, {"remote", "--help=false", ""});
  EXPECT_TRUE(r.completions.candidates.empty());
  EXPECT_EQ(r.completions.directive, cli::kDirectiveNoFileComp);
}

}  // namespace
