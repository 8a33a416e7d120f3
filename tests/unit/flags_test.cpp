// The frame's flag parsing: forms, values, the help flag and errors.
#include <gtest/gtest.h>

#include "cli/flags.hpp"
#include "cli/help.hpp"
#include "frame_tree.hpp"

namespace {

using cli::Args;
using cli::Command;
using frame_test::Tree;

// Checks how parseFlags splits a command line into flag settings and positional words, and which
// texts parseBoolText reads as booleans. Each row of the table runs on a new command that has been
// given its help flag by attachHelp. A row with an empty error must parse and then match both the
// positional words and the help value; a row with an error text is compared on that text alone.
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
    // Parsing stores values in the command's own flag set, so a shared command would carry one
    // row's help value into the next.
    Command cmd;
    cmd.use = "x";
    cli::attachHelp(cmd);
    base::Result<Args> r = cli::parseFlags(cmd.flags, c.words);
    SCOPED_TRACE(::testing::PrintToString(c.words));
    if (c.error.empty()) {
      ASSERT_TRUE(r.ok()) << r.error().message();
      EXPECT_EQ(r.value(), c.positional);
      // Read only for rows that parse, so the help column of an error row has no effect.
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
  // An unreadable text gives nullopt, which is distinct from false: mixed case as in "tRUE", a
  // leading space and the empty string are all rejected.
  for (const char* t : {"", "yes", "tRUE", "2", " true"})
    EXPECT_EQ(cli::parseBoolText(t), std::nullopt);
}

}  // namespace
