// The splitter that reads Windows command lines back: known lines everywhere,
// and under Windows (or wine) random lines against the system's own parser, so
// that the fuzzer's round trip is checked against the real rules.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "proc/win_cmdline.hpp"
#include "win_system_split.hpp"

namespace {

using Args = std::vector<std::string>;
using proc::win::splitCommandLine;

TEST(SplitCommandLineTest, KnownLines) {
  struct Case {
    std::string line;
    Args args;
  };
  const Case cases[] = {
      {R"(prog "abc" d e)", {"prog", "abc", "d", "e"}},
      {R"(prog a\\\b d"e f"g h)", {"prog", R"(a\\\b)", "de fg", "h"}},
      {R"(prog a\\\"b c d)", {"prog", R"(a\"b)", "c", "d"}},
      {R"(prog a\\\\"b c" d e)", {"prog", R"(a\\b c)", "d", "e"}},
      // Two quotes inside quotes: a literal one, and the quoted stretch ends
      // (where the C runtime's own parser would stay inside it).
      {R"(prog a"b"" c d)", {"prog", R"(ab")", "c", "d"}},
      {"prog \"\" \t \"\"", {"prog", "", ""}},
      {R"(prog """")", {"prog", R"(")"}},
      {R"(prog """""" x)", {"prog", R"("")", "x"}},
      {"prog  a\tb  ", {"prog", "a", "b"}},
      {"prog a\nb", {"prog", "a\nb"}},
      // The program name: no escapes; quotes only group, up to the next quote.
      {R"("C:\my dir\p.exe"x y)", {R"(C:\my dir\p.exe)", "x", "y"}},
      {R"(C:\a\"b c)", {R"(C:\a\"b)", "c"}},
      {R"("unclosed a b)", {"unclosed a b"}},
      {"prog", {"prog"}},
  };
  for (const Case& c : cases) EXPECT_EQ(splitCommandLine(c.line), c.args) << c.line;
}

TEST(SplitCommandLineTest, ReadsBackWhatCommandLineWrites) {
  const Args args = {"", "a b", R"(a\"b)", R"(tail\)", R"(tail space\\)", "\"", "\t", "é 日"};
  Args expected = {"prog"};
  expected.insert(expected.end(), args.begin(), args.end());
  EXPECT_EQ(splitCommandLine(proc::win::commandLine("prog", args)), expected);
}

#ifdef _WIN32
// Lines of the characters the rules care about, in any order: not only lines
// that commandLine would write.
TEST(SplitCommandLineTest, AgreesWithTheSystemParser) {
  static const char kPieces[] = {' ', '\t', '"', '\\', 'a', 'b'};
  std::mt19937 rng(9);
  int mismatches = 0;
  for (int i = 0; i < 20000 && mismatches < 5; ++i) {
    std::string line = "p";
    for (unsigned n = rng() % 14; n > 0; --n) line += kPieces[rng() % std::size(kPieces)];
    if (rng() % 4 == 0) line.insert(0, "\"");
    if (splitCommandLine(line) != win_system::split(line)) {
      ++mismatches;
      ADD_FAILURE() << "split differently: [" << line << "]";
    }
  }
}
#endif

}  // namespace
