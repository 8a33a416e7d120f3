// Running korro's tree more than once in one process, as the fuzzers do: each
// run must give what it gives in a fresh process.
#include <gtest/gtest.h>

#include <string>

#include "base/env.hpp"
#include "base/output.hpp"
#include "cli/execute.hpp"
#include "cmd/root.hpp"

namespace {

struct Outcome {
  int status;
  std::string out;
};

Outcome runOnce(const cli::Args& words) {
  base::MapEnvironment env;
  base::StringWriter out, err;
  base::setEnvironment(&env);
  base::setOutput(&out, &err);
  int status = cmd::Execute(words);
  base::setOutput(nullptr, nullptr);
  base::setEnvironment(nullptr);
  return {status, out.text};
}

size_t childrenNamed(std::string_view name) {
  size_t n = 0;
  for (const cli::Command* c : cmd::rootCmd().children) n += c->name() == name;
  return n;
}

TEST(RepeatedRuns, FlagsAndRequestCommandDoNotCarryOver) {
  // A flag set in one run must not be set in the next.
  ASSERT_EQ(runOnce({"completion", "bash", "--no-descriptions"}).status, 0);
  Outcome plain = runOnce({"completion", "bash"});
  EXPECT_NE(plain.out.find("__complete "), std::string::npos);

  ASSERT_EQ(runOnce({"build", "--help"}).status, 0);
  Outcome tooMany = runOnce({"add-member", "a"});
  EXPECT_EQ(tooMany.status, 1);
  EXPECT_EQ(tooMany.out, "accepts 2 arg(s), received 1\n");

  // The request command is added by requests only, and once.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(runOnce({"__complete", ""}).status, 0);
  EXPECT_EQ(childrenNamed("__complete"), 1u);
  ASSERT_EQ(runOnce({"--help"}).status, 0);
  EXPECT_EQ(childrenNamed("__complete"), 0u);
  EXPECT_EQ(runOnce({"__complete"}).status, 1);
  Outcome listing = runOnce({"__complete", "__c"});
  EXPECT_EQ(listing.out, ":4\n");
}

}  // namespace
