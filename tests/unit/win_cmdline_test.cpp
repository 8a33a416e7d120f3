// Windows command lines and the batch-file guard; runs on every build. The
// round trip through the real parser is in win32_runner_test.cpp.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "proc/win_cmdline.hpp"

namespace {

using proc::win::quoteArgument;

TEST(QuoteArgumentTest, MicrosoftRuntimeConvention) {
  struct Case {
    std::string arg;
    std::string quoted;
  };
  const Case cases[] = {
      {"", R"("")"},
      {"acme/web", "acme/web"},
      {"a b", R"("a b")"},
      {"a\tb", "\"a\tb\""},
      {R"(C:\dir\file)", R"(C:\dir\file)"},  // backslashes alone stay
      {R"(dir\)", R"(dir\)"},
      {R"(a"b)", R"(a\"b)"},
      {R"(a\"b)", R"(a\\\"b)"},                 // backslashes before a quote double
      {R"(a\\"b c)", R"("a\\\\\"b c")"},        // ... inside quotes too
      {R"(with space\)", R"("with space\\")"},  // before the closing quote
      {R"(with space\\)", R"("with space\\\\")"},
      {R"("")", R"(\"\")"},
      {"\"", R"(\")"},
      {"ssh-ed25519 AAAA+/= me@host", R"("ssh-ed25519 AAAA+/= me@host")"},
      {"é € 日 😀", "\"é € 日 😀\""},
      {"new\nline", "new\nline"},  // only blanks and tabs separate arguments
  };
  for (const Case& c : cases) EXPECT_EQ(quoteArgument(c.arg), c.quoted) << c.arg;
}

TEST(CommandLineTest, ProgramNameThenQuotedArguments) {
  EXPECT_EQ(proc::win::commandLine("ssh", {}), "ssh");
  EXPECT_EQ(proc::win::commandLine("ssh", {"-t", "git@korro.dev", "a b", ""}),
            R"(ssh -t git@korro.dev "a b" "")");
}

TEST(BatchFileTest, RecognisedByExtensionInAnyCase) {
  EXPECT_TRUE(proc::win::isBatchFile(R"(C:\bin\ssh.bat)"));
  EXPECT_TRUE(proc::win::isBatchFile(R"(C:\bin\SSH.CMD)"));
  EXPECT_TRUE(proc::win::isBatchFile("x.Bat"));
  // Windows opens ssh.bat for these names.
  EXPECT_TRUE(proc::win::isBatchFile(R"(C:\bin\ssh.bat.)"));
  EXPECT_TRUE(proc::win::isBatchFile(R"(C:\bin\ssh.BAT )"));
  EXPECT_TRUE(proc::win::isBatchFile(R"(C:\bin\ssh.cmd. .)"));
  EXPECT_FALSE(proc::win::isBatchFile(R"(C:\bin\ssh.exe)"));
  EXPECT_FALSE(proc::win::isBatchFile(R"(C:\bat\ssh)"));
  EXPECT_FALSE(proc::win::isBatchFile("bat"));
  EXPECT_FALSE(proc::win::isBatchFile(R"(C:\x.bat\ssh.)"));
}

TEST(BatchFileTest, RefusesWhatCmdWouldStillInterpret) {
  using proc::win::unsafeBatchArgument;
  const std::string refused[] = {
      "acme/web\"&calc",           "%PATH%", "100%", "a!b", "line\nbreak", "cr\rhere",
      std::string("nul\0byte", 8),
  };
  for (const std::string& arg : refused) {
    EXPECT_EQ(unsafeBatchArgument({"build", arg}), arg) << arg;
  }
  // Inside double quotes these are text to cmd.exe.
  EXPECT_EQ(unsafeBatchArgument(
                {"a&b|c<d>e^f(g)h", "ssh-ed25519 AAAA+/= me@host", "", "tab\t", "dir\\", "é"}),
            std::nullopt);
}

TEST(BatchFileTest, EveryArgumentQuotedForCmd) {
  EXPECT_EQ(proc::win::batchCommandLine(R"(C:\bin\ssh.bat)", {"a b", "x&y", "", R"(tail\)"}),
            R"(cmd.exe /d /e:ON /v:OFF /s /c ""C:\bin\ssh.bat" "a b" "x&y" "" "tail\\"")");
  EXPECT_EQ(proc::win::batchCommandLine(R"(C:\my dir\git.cmd)", {}),
            R"(cmd.exe /d /e:ON /v:OFF /s /c ""C:\my dir\git.cmd"")");
}

}  // namespace
