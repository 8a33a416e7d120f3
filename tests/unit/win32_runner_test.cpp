// The Win32 runner against real children under Windows (or wine), in what only
// Windows has: quoting read back by the system's parser, exit codes wider than
// a byte, the current-directory lookup on a real file system, the batch-file
// guard, a refused wait and the console control handler present while a child
// runs. What every runner must meet is in runner_contract_test.cpp.
#ifdef _WIN32
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/env.hpp"
#include "base/error_text_win32.hpp"
#include "base/std_stream.hpp"
#include "base/text.hpp"
#include "base/wide.hpp"
#include "proc/runner.hpp"
#include "proc/runner_win32.hpp"
#include "proc/win_cmdline.hpp"
#include "stub_child.hpp"
#include "win_system_split.hpp"

namespace {

namespace fs = std::filesystem;
using stub_child::Args;
using stub_child::stubDirectory;
using stub_child::utf8;

TEST(Win32QuotingTest, SystemParserReadsBackTenThousandVectors) {
  std::mt19937 rng(6);
  int mismatches = 0;
  for (int i = 0; i < 10000 && mismatches < 5; ++i) {
    Args args = stub_child::randomArgs(rng);
    std::string line = proc::win::commandLine("prog", args);
    args.insert(args.begin(), "prog");
    if (win_system::split(line) != args) {
      ++mismatches;
      ADD_FAILURE() << "read back differently: " << line;
    }
  }
}

// Children are the recording stand-in (stub_child.hpp), and copies of it.
class Win32RunnerTest : public stub_child::StubChildTest {
 protected:
  void copyStub(const fs::path& to) { fs::copy_file(stubDirectory() / "stub_recorder.exe", to); }
};

// Exit codes that fit a byte are the contract's; Windows' are 32 bits wide.
TEST_F(Win32RunnerTest, WideExitCodesBecomeStatusTexts) {
  const std::pair<const char*, const char*> cases[] = {
      {"256", "exit status 256"},
      {"65535", "exit status 65535"},
      {"65536", "exit status 0x10000"},
      {"3221225477", "exit status 0xc0000005"},
  };
  for (const auto& [code, text] : cases) {
    stub("STUB_EXIT", code);
    proc::Captured result = capture({});
    ASSERT_TRUE(result.status) << code;
    EXPECT_EQ(result.status->message(), text);
  }
}

// The current-directory refusal on a real file system: the same file through
// an absolute PATH entry runs, a different one is refused.
TEST_F(Win32RunnerTest, CurrentDirectoryMatchMustBeThePathMatch) {
  fs::create_directories(dir_ / "work");
  fs::create_directories(dir_ / "bin");
  copyStub(dir_ / "work" / "ssh.exe");
  copyStub(dir_ / "bin" / "ssh.exe");
  fs::path saved = fs::current_path();
  fs::current_path(dir_ / "work");
  env_ = base::MapEnvironment({{"PATH", utf8(dir_ / "bin")}});
  proc::Captured other = capture({"a"}, "ssh");
  env_.set("PATH", utf8(dir_ / "work"));
  proc::Captured same = capture({"b"}, "ssh");
  fs::current_path(saved);

  ASSERT_TRUE(other.status);
  EXPECT_EQ(other.status->message(),
            "exec: \"ssh\": cannot run executable found relative to current directory");
  EXPECT_FALSE(same.status);
  EXPECT_EQ(takeRecord(), std::vector<Args>{{"b"}});
}

class Win32BatchTest : public Win32RunnerTest {
 protected:
  void SetUp() override {
    Win32RunnerTest::SetUp();
    std::ofstream bat(dir_ / "ssh.bat", std::ios::binary);
    bat << "@\"" << utf8(stubDirectory() / "stub_recorder.exe") << "\" %*\r\n";
    env_.set("PATH", utf8(dir_));
    env_.set("PATHEXT", ".bat");
  }
};

TEST_F(Win32BatchTest, QuotedArgumentsPassThroughCmd) {
  const Args args = {"a b", "x&y|z<w>v^u(t)", "tail\\", "", "ssh-ed25519 AAAA+/= me@host", "é"};
  proc::Captured result = capture(args, "ssh");
  ASSERT_FALSE(result.status) << result.status->message();
  EXPECT_EQ(takeRecord(), std::vector<Args>{args});
}

TEST_F(Win32BatchTest, InjectionAttemptIsRefusedAndNothingRuns) {
  const fs::path marker = dir_ / "injected";
  const std::string attack = "acme/web\"&echo x>" + utf8(marker) + "&rem ";
  for (const std::string& arg : {attack, std::string("%PATH%")}) {
    proc::Captured result = capture({"build", arg}, "ssh");
    ASSERT_TRUE(result.status);
    EXPECT_EQ(result.status->message(), "exec: \"ssh\": " + utf8(dir_ / "ssh.bat") +
                                            " is a batch file and the argument " +
                                            base::quote(arg) + " cannot be passed to it safely");
  }
  EXPECT_FALSE(fs::exists(marker));
  EXPECT_EQ(takeRecord(), std::vector<Args>{});
}

// cmd.exe reads at most 8191 characters; a longer line must not start at all.
TEST_F(Win32BatchTest, CommandLineLimitOfCmd) {
  const std::string bat = utf8(dir_ / "ssh.bat");
  const size_t fixed = base::toWide(proc::win::batchCommandLine(bat, {""})).size();
  ASSERT_LT(fixed, proc::win::kCmdLineLimit);
  const std::string longest(proc::win::kCmdLineLimit - fixed, 'k');
  proc::Captured fits = capture({longest}, "ssh");
  ASSERT_FALSE(fits.status) << fits.status->message();
  EXPECT_EQ(takeRecord(), std::vector<Args>{{longest}});

  proc::Captured over = capture({longest + "k"}, "ssh");
  ASSERT_TRUE(over.status);
  EXPECT_EQ(over.status->message(), "exec: \"ssh\": " + bat +
                                        " is a batch file and its command line would be 8192 "
                                        "characters long, more than the 8191 cmd.exe accepts");
  EXPECT_EQ(takeRecord(), std::vector<Args>{});
}

// Whether another thread saw the handler installed at any time during `run`.
bool interruptsIgnoredDuring(const std::function<void()>& run) {
  std::atomic<bool> done{false};
  std::atomic<bool> seen{false};
  std::thread watcher([&] {
    while (!done) {
      if (proc::win::interruptsIgnored()) seen = true;
      Sleep(5);
    }
  });
  run();
  done = true;
  watcher.join();
  return seen;
}

// Both kinds of run: the handler is there while the child sleeps, gone once
// the run returns, and the child's own exit status is what the run reports.
TEST_F(Win32RunnerTest, InterruptsIgnoredOnlyWhileChildRuns) {
  stub("STUB_SLEEP_MS", "300");
  stub("STUB_EXIT", "3");
  const std::pair<const char*, std::function<base::Status()>> runs[] = {
      {"attached", [this] { return attach({}); }},
      {"captured", [this] { return capture({}).status; }},
  };
  for (const auto& [kind, runChild] : runs) {
    EXPECT_FALSE(proc::win::interruptsIgnored()) << kind;
    base::Status status;
    EXPECT_TRUE(interruptsIgnoredDuring([&] { status = runChild(); })) << kind;
    EXPECT_FALSE(proc::win::interruptsIgnored()) << kind;
    ASSERT_TRUE(status) << kind;
    EXPECT_EQ(status->message(), "exit status 3") << kind;
  }
}

TEST(Win32InterruptTest, OnlyCtrlCAndCtrlBreakAreIgnored) {
  const std::pair<DWORD, BOOL> cases[] = {
      {CTRL_C_EVENT, TRUE},       {CTRL_BREAK_EVENT, TRUE},     {CTRL_CLOSE_EVENT, FALSE},
      {CTRL_LOGOFF_EVENT, FALSE}, {CTRL_SHUTDOWN_EVENT, FALSE},
  };
  for (const auto& [event, ignored] : cases) {
    EXPECT_EQ(proc::win::ignoreInterrupt(event), ignored) << "event " << event;
  }
}

// A handle without the right to wait on it: the wait fails at once, while the
// exit code can still be read, STILL_ACTIVE for this running process. The
// failure must be reported, not that code.
TEST(Win32WaitTest, RefusedWaitIsAnError) {
  HANDLE limited = nullptr;
  ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(),
                              &limited, PROCESS_QUERY_LIMITED_INFORMATION, FALSE, 0));
  base::Status status = proc::win::waitForExit(limited);
  CloseHandle(limited);
  ASSERT_TRUE(status);
  EXPECT_EQ(status->message(), "wait: " + base::winErrorText(ERROR_ACCESS_DENIED));
}

// Standard output redirected to a pipe gets the UTF-8 bytes, no CRLF.
TEST(Win32ConsoleTest, RedirectedOutputKeepsBytes) {
  HANDLE r = nullptr;
  HANDLE w = nullptr;
  ASSERT_TRUE(CreatePipe(&r, &w, nullptr, 0));
  HANDLE saved = GetStdHandle(STD_OUTPUT_HANDLE);
  SetStdHandle(STD_OUTPUT_HANDLE, w);
  std::string error;
  const std::string text = "a\nb é 😀\n";
  bool ok = base::writeStdStream(1, text, error);
  SetStdHandle(STD_OUTPUT_HANDLE, saved);
  CloseHandle(w);
  std::string got(64, '\0');
  DWORD n = 0;
  ReadFile(r, got.data(), static_cast<DWORD>(got.size()), &n, nullptr);
  CloseHandle(r);
  EXPECT_TRUE(ok) << error;
  EXPECT_EQ(got.substr(0, n), text);
}

}  // namespace
#endif  // _WIN32
