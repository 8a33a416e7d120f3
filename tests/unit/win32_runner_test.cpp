// The Win32 runner against real children under Windows (or wine): quoting read
// back by the system's parser, arguments through CreateProcessW, exit codes,
// captured bytes, lookup on a real file system, the batch-file guard, a refused
// wait and the console control handler present while a child runs.
#ifdef _WIN32
#include <windows.h>
// windows.h first: shellapi.h relies on its types.
#include <gtest/gtest.h>
#include <shellapi.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <sstream>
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

namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

// Vectors made of the pieces that matter to the convention: blanks, quotes,
// backslash runs (often at the end), empty arguments and non-ASCII text.
Args randomArgs(std::mt19937& rng) {
  static const char* const kPieces[] = {" ", "\t", "\"", "\\", "\\\\", "a", "b", "é", "€", "日",
                                        "😀", "&",  "%",  "^",  "'",    "=", "!", "-", "/", "\\\""};
  Args args(rng() % 6);
  for (std::string& arg : args) {
    for (unsigned n = rng() % 8; n > 0; --n) arg += kPieces[rng() % std::size(kPieces)];
    if (rng() % 4 == 0) arg.append(rng() % 3 + 1, '\\');
  }
  return args;
}

Args parseCommandLine(const std::string& line) {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(base::toWide(line).c_str(), &argc);
  Args args;
  for (int i = 1; i < argc; ++i) args.push_back(base::toUtf8(argv[i]));
  LocalFree(argv);
  return args;
}

TEST(Win32QuotingTest, SystemParserReadsBackTenThousandVectors) {
  std::mt19937 rng(6);
  int mismatches = 0;
  for (int i = 0; i < 10000 && mismatches < 5; ++i) {
    Args args = randomArgs(rng);
    std::string line = proc::win::commandLine("prog", args);
    if (parseCommandLine(line) != args) {
      ++mismatches;
      ADD_FAILURE() << "read back differently: " << line;
    }
  }
}

std::string utf8(const fs::path& p) {
  return base::toUtf8(p.wstring());
}

fs::path thisProgramDir() {
  wchar_t buf[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, buf, MAX_PATH);
  return fs::path(std::wstring(buf, n)).parent_path();
}

void setProcessEnv(const wchar_t* name, const std::optional<std::string>& value) {
  SetEnvironmentVariableW(name, value ? base::toWide(*value).c_str() : nullptr);
}

// Children are the recording stand-in, found through the runner's own lookup;
// they inherit RECORD_FILE, STUB_STDOUT and STUB_EXIT from this process.
class Win32RunnerTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ =
        fs::temp_directory_path() / ("korro-win32-" + std::to_string(GetCurrentProcessId()) + "-" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    record_ = dir_ / "record";
    setProcessEnv(L"RECORD_FILE", utf8(record_));
    env_.set("PATH", utf8(thisProgramDir()));
    env_.set("PATHEXT", ".exe");
    env_.set("NoDefaultCurrentDirectoryInExePath", "");
    base::setEnvironment(&env_);
  }
  void TearDown() override {
    base::setEnvironment(nullptr);
    for (const wchar_t* name : {L"RECORD_FILE", L"STUB_STDOUT", L"STUB_STDERR", L"STUB_REPEAT",
                                L"STUB_EXIT", L"STUB_SLEEP_MS"}) {
      setProcessEnv(name, std::nullopt);
    }
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // wine now and then fails a process start with ERROR_INTERNAL_ERROR; only
  // that exact failure is tried again.
  proc::Captured run(const std::string& program, const Args& args) {
    for (int attempt = 0;; ++attempt) {
      proc::Captured result = proc::systemRunner().runCaptured(program, args);
      bool transient = result.status &&
                       result.status->message().find(base::winErrorText(ERROR_INTERNAL_ERROR)) !=
                           std::string::npos &&
                       result.status->message().rfind("fork/exec ", 0) == 0;
      if (!transient || attempt == 3) return result;
    }
  }

  // The argument vector of each recorded run; the file is emptied.
  std::vector<Args> takeRecord() {
    std::ifstream in(record_, std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    fs::remove(record_);
    std::vector<Args> runs;
    std::istringstream lines(all);
    for (std::string line; std::getline(lines, line, '\n');) {
      Args args;
      for (size_t start = 0, end; (end = line.find('\0', start)) != std::string::npos;
           start = end + 1) {
        args.push_back(line.substr(start, end - start));
      }
      runs.push_back(args);
    }
    return runs;
  }

  void copyStub(const fs::path& to) { fs::copy_file(thisProgramDir() / "stub_recorder.exe", to); }

  base::MapEnvironment env_;
  fs::path dir_;
  fs::path record_;
};

TEST_F(Win32RunnerTest, ArgumentsReachTheChildUnchanged) {
  std::mt19937 rng(2024);
  for (int i = 0; i < 200; ++i) {
    Args args = randomArgs(rng);
    proc::Captured result = run("stub_recorder", args);
    ASSERT_FALSE(result.status) << result.status->message();
    std::vector<Args> runs = takeRecord();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0], args) << proc::win::commandLine("stub_recorder", args);
  }
}

TEST_F(Win32RunnerTest, ExitCodesBecomeStatusTexts) {
  const std::pair<const char*, const char*> cases[] = {
      {"1", "exit status 1"},
      {"255", "exit status 255"},
      {"65535", "exit status 65535"},
      {"65536", "exit status 0x10000"},
      {"3221225477", "exit status 0xc0000005"},
  };
  for (const auto& [code, text] : cases) {
    setProcessEnv(L"STUB_EXIT", code);
    proc::Captured result = run("stub_recorder", {});
    ASSERT_TRUE(result.status) << code;
    EXPECT_EQ(result.status->message(), text);
  }
  setProcessEnv(L"STUB_EXIT", "0");
  EXPECT_FALSE(run("stub_recorder", {}).status);
}

TEST_F(Win32RunnerTest, CapturesOutputBytesAsWritten) {
  const std::string text = "line one\nzwei é 日\n\nno end";
  setProcessEnv(L"STUB_STDOUT", text);
  proc::Captured result = run("stub_recorder", {"x"});
  EXPECT_FALSE(result.status);
  EXPECT_EQ(result.out, text);
  EXPECT_EQ(result.err, "");
}

// 1 MiB on each stream: neither pipe may stall the child, standard output is
// kept whole and standard error only its first and last 32 KiB.
TEST_F(Win32RunnerTest, BothStreamsDrainedTogether) {
  const std::string outPiece(1024, 'o');
  const std::string errPiece = std::string(1023, 'e') + "\n";
  setProcessEnv(L"STUB_STDOUT", outPiece);
  setProcessEnv(L"STUB_STDERR", errPiece);
  setProcessEnv(L"STUB_REPEAT", "1024");
  proc::Captured result = run("stub_recorder", {});
  EXPECT_FALSE(result.status);
  EXPECT_EQ(result.out.size(), 1024u * 1024u);
  EXPECT_EQ(result.out.find_first_not_of('o'), std::string::npos);
  std::string kept;
  for (int i = 0; i < 64; ++i) kept += errPiece;
  EXPECT_EQ(result.err, kept);
}

TEST_F(Win32RunnerTest, LookupErrorsStartNothing) {
  proc::Captured result = run("no-such-program", {});
  ASSERT_TRUE(result.status);
  EXPECT_EQ(result.status->message(),
            "exec: \"no-such-program\": executable file not found in %PATH%");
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
  proc::Captured other = run("ssh", {"a"});
  env_.set("PATH", utf8(dir_ / "work"));
  proc::Captured same = run("ssh", {"b"});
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
    bat << "@\"" << utf8(thisProgramDir() / "stub_recorder.exe") << "\" %*\r\n";
    env_.set("PATH", utf8(dir_));
    env_.set("PATHEXT", ".bat");
  }
};

TEST_F(Win32BatchTest, QuotedArgumentsPassThroughCmd) {
  const Args args = {"a b", "x&y|z<w>v^u(t)", "tail\\", "", "ssh-ed25519 AAAA+/= me@host", "é"};
  proc::Captured result = run("ssh", args);
  ASSERT_FALSE(result.status) << result.status->message();
  EXPECT_EQ(takeRecord(), std::vector<Args>{args});
}

TEST_F(Win32BatchTest, InjectionAttemptIsRefusedAndNothingRuns) {
  const fs::path marker = dir_ / "injected";
  const std::string attack = "acme/web\"&echo x>" + utf8(marker) + "&rem ";
  for (const std::string& arg : {attack, std::string("%PATH%")}) {
    proc::Captured result = run("ssh", {"build", arg});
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
  proc::Captured fits = run("ssh", {longest});
  ASSERT_FALSE(fits.status) << fits.status->message();
  EXPECT_EQ(takeRecord(), std::vector<Args>{{longest}});

  proc::Captured over = run("ssh", {longest + "k"});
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
  setProcessEnv(L"STUB_SLEEP_MS", "300");
  setProcessEnv(L"STUB_EXIT", "3");
  const std::pair<const char*, std::function<base::Status()>> runs[] = {
      {"attached", [] { return proc::systemRunner().runAttached("stub_recorder", {}); }},
      {"captured", [this] { return run("stub_recorder", {}).status; }},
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
