// What every system's runner must meet, checked against the real runner and
// real children on each system: exit codes, arguments, output kept byte for
// byte, both pipes read at once and each to its own end, the standard streams
// of each kind of run, and lookup errors that start nothing. A runner for a new system passes this
// file first; the cases that only one system has are beside it (proc_posix_test.cpp,
// win32_runner_test.cpp).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "proc/runner.hpp"
#include "stub_child.hpp"

namespace {

using stub_child::Args;
using stub_child::messageOf;

using RunnerContract = stub_child::StubChildTest;

// The child's exit code is the status, the same whichever way it ran.
TEST_F(RunnerContract, ExitCodesBecomeStatusTexts) {
  const std::pair<const char*, const char*> cases[] = {
      {"0", "<success>"},
      {"1", "exit status 1"},
      {"3", "exit status 3"},
      {"255", "exit status 255"},
  };
  for (const auto& [code, want] : cases) {
    stub("STUB_EXIT", code);
    EXPECT_EQ(messageOf(attach({})), want) << "attached, exit " << code;
    EXPECT_EQ(messageOf(capture({}).status), want) << "captured, exit " << code;
  }
}

// Whatever the system's way of passing them (an argument vector, or one
// command line that the child splits again), the child gets each argument
// as given: empty ones, blanks, quotes, backslashes, non-ASCII text.
TEST_F(RunnerContract, ArgumentsReachTheChildUnchanged) {
  const Args known[] = {
      {},
      {""},
      {"x y", ""},
      {"a\"b", "tail\\", "\\\"", "\"\"", "é 日 😀"},
      {"-", "--", "&|<>^%!", "ssh-ed25519 AAAA+/= me@host"},
  };
  for (const Args& args : known) {
    ASSERT_EQ(messageOf(attach(args)), "<success>");
    ASSERT_EQ(messageOf(capture(args).status), "<success>");
    EXPECT_EQ(takeRecord(), (std::vector<Args>{args, args}));
  }
  std::mt19937 rng(2024);
  for (int i = 0; i < 200; ++i) {
    const Args args = stub_child::randomArgs(rng);
    ASSERT_EQ(messageOf(capture(args).status), "<success>");
    EXPECT_EQ(takeRecord(), std::vector<Args>{args});
  }
}

// No text mode anywhere: line ends, a NUL, a byte that ends text on some
// systems (Ctrl-Z) and bytes that are not UTF-8 come back as written.
TEST_F(RunnerContract, CapturedOutputIsKeptByteForByte) {
  static const char kBytes[] = "line one\r\nzwei é 日\n\n\0tab\t\x1a\xff\xfe\rno end";
  const std::string bytes(kBytes, sizeof kBytes - 1);
  stub("STUB_STDOUT_FILE", file("out", bytes));
  stub("STUB_STDERR", "warn");
  proc::Captured c = capture({});
  EXPECT_EQ(messageOf(c.status), "<success>");
  EXPECT_EQ(c.out, bytes);
  EXPECT_EQ(c.err, "warn");
}

// A child that fails has often said why: its output comes with the status.
TEST_F(RunnerContract, FailedCapturedRunStillYieldsItsOutput) {
  stub("STUB_STDOUT", "partial\n");
  stub("STUB_STDERR", "why");
  stub("STUB_EXIT", "7");
  proc::Captured c = capture({});
  EXPECT_EQ(messageOf(c.status), "exit status 7");
  EXPECT_EQ(c.out, "partial\n");
  EXPECT_EQ(c.err, "why");
}

// Both streams far beyond a pipe's buffer: a reader that takes one stream to
// its end before it reads the other leaves the child blocked on the other, and
// the run never ends. Standard output is kept whole, standard error only its
// first and last kStderrKeep bytes.
TEST_F(RunnerContract, BothStreamsAreDrainedTogether) {
  const std::string out(1 << 20, 'o');
  const std::string head(40000, 'a');
  const std::string tail(40000, 'c');
  stub("STUB_STDOUT_FILE", file("out", out));
  stub("STUB_STDERR_FILE", file("err", head + std::string(1 << 20, 'b') + tail));
  proc::Captured c = capture({});
  EXPECT_EQ(messageOf(c.status), "<success>");
  EXPECT_EQ(c.out.size(), out.size());
  EXPECT_TRUE(c.out == out) << "standard output not kept whole";
  const std::string kept =
      head.substr(0, proc::kStderrKeep) + tail.substr(tail.size() - proc::kStderrKeep);
  EXPECT_EQ(c.err.size(), kept.size());
  EXPECT_TRUE(c.err == kept) << "standard error not kept as its first and last bytes";
}

// A stream that closes first ends only its own reading: what the child writes
// to the other one afterwards is still captured (git may close its standard
// error before it prints the URL).
TEST_F(RunnerContract, EachStreamIsReadToItsOwnEnd) {
  struct Case {
    const char* closed;
    const char* out;
    const char* err;
  };
  const Case cases[] = {
      {"stderr", "url", ""},
      {"stdout", "", "warning"},
  };
  stub("STUB_DELAY_MS", "200");
  stub("STUB_STDOUT", "url");
  stub("STUB_STDERR", "warning");
  for (const Case& c : cases) {
    stub("STUB_CLOSE", c.closed);
    proc::Captured run = capture({});
    EXPECT_EQ(messageOf(run.status), "<success>") << c.closed << " closed";
    EXPECT_EQ(run.out, c.out) << c.closed << " closed";
    EXPECT_EQ(run.err, c.err) << c.closed << " closed";
  }
}

// An attached child works on korro's own standard streams: ssh talks to the
// user through them.
TEST_F(RunnerContract, AttachedRunInheritsStandardStreams) {
  file("in", "given\n");
  stub("STUB_ECHO_INPUT", "1");
  stub("STUB_STDOUT", "out");
  stub("STUB_STDERR", "err");
  base::Status status;
  {
    stub_child::StdRedirect in(0, dir_ / "in");
    stub_child::StdRedirect out(1, dir_ / "out");
    stub_child::StdRedirect err(2, dir_ / "err");
    status = attach({});
  }
  EXPECT_EQ(messageOf(status), "<success>");
  EXPECT_EQ(contentOf("out"), "given\nout");
  EXPECT_EQ(contentOf("err"), "err");
}

// Even when korro's own input has data, a captured child reads nothing: its
// input is the null device, so it can never wait for the user.
TEST_F(RunnerContract, CapturedRunReadsTheNullDevice) {
  file("in", "must not be read\n");
  stub("STUB_ECHO_INPUT", "1");
  stub_child::StdRedirect in(0, dir_ / "in");
  proc::Captured c = capture({});
  EXPECT_EQ(messageOf(c.status), "<success>");
  EXPECT_EQ(c.out, "");
}

TEST_F(RunnerContract, LookupErrorsStartNothing) {
  const std::string want = "exec: \"no-such-program\": executable file not found in " +
                           std::string(stub_child::kPathVariable);
  EXPECT_EQ(messageOf(attach({"-V"}, "no-such-program")), want);
  proc::Captured c = capture({"-V"}, "no-such-program");
  EXPECT_EQ(messageOf(c.status), want);
  EXPECT_EQ(c.out, "");
  EXPECT_EQ(c.err, "");
}

}  // namespace
