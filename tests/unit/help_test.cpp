// Help and usage layout generated from the command records.
#include <gtest/gtest.h>

#include "cli/help.hpp"
#include "frame_tree.hpp"

namespace {

using cli::Args;
using cli::Command;
using frame_test::Tree;

// Compares the generated help text with exact strings, so spacing and line breaks count as much as
// the words. One test lays out a flag set built by hand, the other the usage of a group and of a
// leaf in the shared tree.
TEST(Help, FlagListingAlignsDescriptions) {
  cli::FlagSet flags;
  // The blank line inside the description still gets the 15 spaces of indent in the listing.
  flags.add({"zeta", "", "last\nsecond line\n\nafter a blank line"});
  flags.add({"help", "h", "help for x"});
  flags.add({"hidden", "", "never shown", false, false, true});
  EXPECT_EQ(cli::flagListing(flags),
            "  -h, --help   help for x\n"
            "      --zeta   last\n"
            "               second line\n"
            "               \n"
            "               after a blank line\n");
}

TEST(Help, UsageOfGroupAndLeaf) {
  Tree t;
  // Only remote gets the flag, so the usage of add further down has no Flags section.
  cli::attachHelp(t.remote);
  EXPECT_EQ(cli::usageText(t.remote),
            "Usage:\n  app remote [command]\n\nAvailable Commands:\n"
            "  add         Add a remote\n\nFlags:\n  -h, --help   help for remote\n\n"
            "Use \"app remote [command] --help\" for more information about a command.\n");
  t.add.aliases = {"new"};
  EXPECT_EQ(cli::usageText(t.add), "Usage:\n  app remote add <name>\n\nAliases:\n  add, new\n");
}

}  // namespace
