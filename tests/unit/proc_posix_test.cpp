#ifndef _WIN32
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/env.hpp"
#include "proc/head_tail.hpp"
#include "proc/lookup_posix.hpp"
#include "proc/runner.hpp"
#include "proc/runner_posix.hpp"
#include "proc/signals_posix.hpp"
#include "stub_child.hpp"

namespace {

namespace fs = std::filesystem;
using stub_child::messageOf;

// A fresh directory, removed afterwards.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "proc-test-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

  fs::path file(const std::string& name, const std::string& content, fs::perms mode) const {
    fs::path p = path_ / name;
    std::ofstream(p, std::ios::binary) << content;
    fs::permissions(p, mode);
    return p;
  }

 private:
  fs::path path_;
};

constexpr fs::perms kExecutable = fs::perms::owner_all | fs::perms::group_read |
                                  fs::perms::group_exec | fs::perms::others_read |
                                  fs::perms::others_exec;
constexpr fs::perms kReadable = fs::perms::owner_read | fs::perms::owner_write;

// Runs each test against a chosen PATH; the process environment is restored after.
class PosixRunnerTest : public ::testing::Test {
 protected:
  void TearDown() override { base::setEnvironment(nullptr); }
  void usePath(const std::string& path) {
    env_.set("PATH", path);
    base::setEnvironment(&env_);
  }
  base::MapEnvironment env_;
};

TEST_F(PosixRunnerTest, LookupTakesFirstExecutableRegularFile) {
  TempDir notExec, isDir, found, later;
  notExec.file("tool", "#!/bin/sh\n", kReadable);
  fs::create_directory(isDir.path() / "tool");
  fs::path wanted = found.file("tool", "#!/bin/sh\n", kExecutable);
  later.file("tool", "#!/bin/sh\n", kExecutable);
  usePath(notExec.path().string() + ":" + isDir.path().string() + ":" + found.path().string() +
          "/:" + later.path().string());

  auto result = proc::posix::findProgram("tool");
  ASSERT_TRUE(result.ok()) << result.error().message();
  EXPECT_EQ(result.value(), wanted.string());
}

// Runs the test's code in another directory, and comes back.
class InDirectory {
 public:
  explicit InDirectory(const fs::path& dir) : before_(fs::current_path()) { fs::current_path(dir); }
  ~InDirectory() { fs::current_path(before_); }

 private:
  fs::path before_;
};

// The current directory may be a hostile checkout: whatever a relative entry
// finds is refused, and only an absolute entry that matches first wins.
TEST_F(PosixRunnerTest, LookupRefusesMatchesThroughRelativeEntries) {
  TempDir cwd, absolute, empty;
  cwd.file("tool", "#!/bin/sh\n", kExecutable);
  fs::create_directories(cwd.path() / "sub");
  fs::create_directories(cwd.path() / "none");
  cwd.file("sub/tool", "#!/bin/sh\n", kExecutable);
  const std::string abs = absolute.file("tool", "#!/bin/sh\n", kExecutable).string();
  const std::string dir = absolute.path().string();
  const std::string nothing = empty.path().string();
  const std::string refused =
      "exec: \"tool\": cannot run executable found relative to current directory";
  struct Case {
    std::string name, path, want;
  };
  const Case cases[] = {
      {"empty entry", nothing + "::" + dir, refused},
      {"leading empty entry", ":" + dir, refused},
      {"trailing empty entry", nothing + ":", refused},
      {"dot", ".:" + dir, refused},
      {"dot slash", "./:" + dir, refused},
      {"relative directory", "sub:" + dir, refused},
      {"absolute entry first", dir + "::sub", abs},
      {"relative entries without a match", "none:" + nothing + ":" + dir, abs},
  };
  InDirectory in(cwd.path());
  for (const Case& c : cases) {
    usePath(c.path);
    auto result = proc::posix::findProgram("tool");
    EXPECT_EQ(result.ok() ? result.value() : result.error().message(), c.want) << c.name;
  }
}

// A refused program never starts, whichever way it would have run.
TEST_F(PosixRunnerTest, RefusedProgramStartsNothing) {
  TempDir cwd;
  cwd.file("tool", "#!/bin/sh\ntouch ran\n", kExecutable);
  InDirectory in(cwd.path());
  usePath(":/usr/bin:/bin");
  const std::string want =
      "exec: \"tool\": cannot run executable found relative to current directory";
  EXPECT_EQ(messageOf(proc::systemRunner().runAttached("tool", {})), want);
  EXPECT_EQ(messageOf(proc::systemRunner().runCaptured("tool", {}).status), want);
  EXPECT_FALSE(fs::exists(cwd.path() / "ran"));
}

TEST_F(PosixRunnerTest, LookupFailures) {
  TempDir dir;
  dir.file("plain", "", kReadable);
  struct Case {
    std::string path, program, want;
  };
  const Case cases[] = {
      {dir.path().string(), "ssh", "exec: \"ssh\": executable file not found in $PATH"},
      {dir.path().string(), "plain", "exec: \"plain\": executable file not found in $PATH"},
      // Unset or empty PATH must not turn into a search of the current directory.
      {"", "plain", "exec: \"plain\": executable file not found in $PATH"},
      {dir.path().string(), "", "exec: \"\": executable file not found in $PATH"},
      {dir.path().string(), "a\tb\"", "exec: \"a\\tb\\\"\": executable file not found in $PATH"},
  };
  InDirectory in(dir.path());
  for (const Case& c : cases) {
    usePath(c.path);
    auto result = proc::posix::findProgram(c.program);
    ASSERT_FALSE(result.ok()) << c.program << " found as " << result.value();
    EXPECT_EQ(result.error().message(), c.want);
  }
}

// Exit codes are the contract's (runner_contract_test.cpp); a signal is POSIX's own.
TEST_F(PosixRunnerTest, SignalsBecomeStatusTexts) {
  struct Case {
    std::string script, want;
  };
  const Case cases[] = {
      {"kill -KILL $$", "signal: killed"},
      {"kill -TERM $$", "signal: terminated"},
      {"kill -USR1 $$", "signal: user defined signal 1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(messageOf(proc::systemRunner().runAttached("sh", {"-c", c.script})), c.want)
        << c.script;
  }
}

// Outside the table, the system's description in the table's lower case.
TEST_F(PosixRunnerTest, SignalNamesOutsideTheTableAreTheSystems) {
  EXPECT_EQ(proc::posix::signalName(SIGSEGV), "segmentation fault");
#ifdef __GLIBC__
  EXPECT_EQ(proc::posix::signalName(SIGXCPU), "cpu time limit exceeded");
  EXPECT_EQ(proc::posix::signalName(SIGRTMIN + 1), "real-time signal 1");
#endif
}

TEST_F(PosixRunnerTest, SpawnFailureNamesResolvedPath) {
  TempDir dir;
  dir.file("garbage", "not a program\n", kExecutable);
  dir.file("orphan", "#!/nonexistent/interpreter\n", kExecutable);
  usePath(dir.path().string());
  struct Case {
    std::string program, reason;
  };
  const Case cases[] = {
      {"garbage", "exec format error"},
      {"orphan", "no such file or directory"},
  };
  for (const Case& c : cases) {
    std::string want = "fork/exec " + (dir.path() / c.program).string() + ": " + c.reason;
    EXPECT_EQ(messageOf(proc::systemRunner().runAttached(c.program, {})), want);
    EXPECT_EQ(messageOf(proc::systemRunner().runCaptured(c.program, {}).status), want);
  }
}

#ifdef __linux__
// Descriptors korro opens for itself (the pipes) stay out of the child; what the
// test process inherited from its own parent may pass through.
TEST_F(PosixRunnerTest, ChildInheritsNoDescriptorsKorroOpened) {
  std::set<int> allowed = {0, 1, 2};
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    allowed.insert(std::stoi(entry.path().filename().string()));
  }
  proc::Captured c = proc::systemRunner().runCaptured("sh", {"-c", "ls /proc/$$/fd; :"});
  ASSERT_EQ(messageOf(c.status), "<success>");
  std::istringstream listing(c.out);
  for (int fd; listing >> fd;) EXPECT_TRUE(allowed.count(fd)) << "leaked descriptor " << fd;
}

TEST_F(PosixRunnerTest, ChildSeesBareProgramNameAsArgvZero) {
  proc::Captured c =
      proc::systemRunner().runCaptured("sh", {"-c", "tr '\\0' '|' </proc/$$/cmdline", "-", "a b"});
  EXPECT_EQ(c.out, "sh|-c|tr '\\0' '|' </proc/$$/cmdline|-|a b|");
}

// The signal sets named (e.g. "SigIgn") in a /proc status listing, as "name:hex"
// lines limited to signals 1-31: the C library keeps 32 and up for itself, and
// its posix_spawn leaves some of them ignored in the child.
std::string signalSets(const std::string& status, std::initializer_list<std::string_view> names) {
  std::istringstream lines(status);
  std::string kept;
  for (std::string line; std::getline(lines, line);) {
    for (std::string_view name : names) {
      if (!line.starts_with(name) || line[name.size()] != ':') continue;
      unsigned long long set = std::stoull(line.substr(name.size() + 1), nullptr, 16);
      std::ostringstream text;
      text << name << ':' << std::hex << (set & 0x7fffffffULL) << '\n';
      kept += text.str();
    }
  }
  return kept;
}

std::string ownStatus() {
  std::ifstream in("/proc/self/status");
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// korro blocks the forwarded signals around a start and catches them; the
// child must see none of that, only what korro itself was given, and korro's
// mask and ignored signals must be back afterwards. (Its handlers stay, and
// act as the default actions outside a run: SignalsOutsideARunActAsBefore.)
TEST_F(PosixRunnerTest, ChildStartsWithKorrosMaskAndIgnoredSignals) {
  sigset_t blocked, saved;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &blocked, &saved);
  struct sigaction ignore = {}, oldHup = {}, oldUsr2 = {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGHUP, &ignore, &oldHup);
  sigaction(SIGUSR2, &ignore, &oldUsr2);
  const std::string before = ownStatus();
  proc::Captured c = proc::systemRunner().runCaptured("cat", {"/proc/self/status"});
  const std::string after = ownStatus();
  sigaction(SIGHUP, &oldHup, nullptr);
  sigaction(SIGUSR2, &oldUsr2, nullptr);
  pthread_sigmask(SIG_SETMASK, &saved, nullptr);

  ASSERT_EQ(messageOf(c.status), "<success>");
  EXPECT_EQ(signalSets(c.out, {"SigBlk", "SigIgn"}), signalSets(before, {"SigBlk", "SigIgn"}));
  EXPECT_EQ(signalSets(c.out, {"SigCgt"}), "SigCgt:0\n");
  EXPECT_EQ(signalSets(after, {"SigBlk", "SigIgn"}), signalSets(before, {"SigBlk", "SigIgn"}));
}

// How a forked copy of the test ended after a run had set korro's handlers
// and `act` ran in it: the wait status, and whether it stopped on the way (a
// stopped copy is continued).
struct AfterRun {
  int status = 0;
  bool stopped = false;
};

template <typename Act>
AfterRun afterRunInFork(Act act) {
  pid_t pid = ::fork();
  if (pid == 0) {
    // A group of its own, whose parent (the test) is in another group of the
    // same session: the kernel drops a stop signal's default action in an
    // orphaned group, which is what the test runs in under setsid or nohup.
    ::setpgid(0, 0);
    struct rlimit noCore = {0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    (void)proc::systemRunner().runCaptured("true", {});
    act();
    ::_exit(0);
  }
  AfterRun result;
  while (::waitpid(pid, &result.status, WUNTRACED) == pid && WIFSTOPPED(result.status)) {
    result.stopped = true;
    ::kill(pid, SIGCONT);
  }
  return result;
}

// The handlers stay for the process, and without a child they must be as if
// they were not there: a signal ends or stops korro as its default action does.
TEST_F(PosixRunnerTest, SignalsOutsideARunActAsBefore) {
  struct Case {
    int sig;
    bool stops;
  };
  const Case cases[] = {{SIGTERM, false},      {SIGUSR1, false}, {SIGALRM, false},
                        {SIGRTMIN + 1, false}, {SIGTSTP, true},  {SIGCONT, false}};
  for (const Case& c : cases) {
    AfterRun r = afterRunInFork([&] { ::kill(::getpid(), c.sig); });
    const std::string name = proc::posix::signalName(c.sig);
    EXPECT_EQ(r.stopped, c.stops) << name;
    if (c.stops || c.sig == SIGCONT) {
      EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0) << name << ": " << r.status;
    } else {
      EXPECT_TRUE(WIFSIGNALED(r.status) && WTERMSIG(r.status) == c.sig) << name << ": " << r.status;
    }
  }
}

// A fault of korro's own code is no signal to pass on: the handler must give
// it back to the earlier action at once, not return into the fault forever.
TEST_F(PosixRunnerTest, RealFaultEndsKorroByIt) {
  AfterRun r = afterRunInFork([] { __builtin_trap(); });
  // ud2 on x86, a breakpoint on arm64
  EXPECT_TRUE(WIFSIGNALED(r.status) &&
              (WTERMSIG(r.status) == SIGILL || WTERMSIG(r.status) == SIGTRAP))
      << r.status;
}

// A terminal in raw mode, as ssh sets it: korro's standard input is the slave
// of a new pty, korro leads its session and is in the foreground. A child
// killed by a signal leaves the settings behind, and korro restores them; one
// that exits restored what it wanted, and korro leaves them alone.
TEST_F(PosixRunnerTest, TerminalSettingsComeBackAfterAChildKilledBySignal) {
  struct Case {
    std::string script;
    bool restored;
  };
  const Case cases[] = {
      {"stty raw -echo; kill -KILL $$", true},
      {"stty raw -echo; kill -USR1 $$", true},
      {"stty raw -echo; exit 3", false},
  };
  for (const Case& c : cases) {
    int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string slave = ::ptsname(master);
    pid_t pid = ::fork();
    if (pid == 0) {
      ::setsid();
      int fd = ::open(slave.c_str(), O_RDWR);  // becomes the controlling terminal
      if (fd < 0 || ::dup2(fd, 0) < 0) ::_exit(90);
      termios before = {};
      ::tcgetattr(0, &before);
      (void)proc::systemRunner().runAttached("sh", {"-c", c.script});
      termios after = {};
      ::tcgetattr(0, &after);
      bool same = after.c_lflag == before.c_lflag && after.c_iflag == before.c_iflag &&
                  after.c_oflag == before.c_oflag;
      ::_exit(same ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(master);
    ASSERT_TRUE(WIFEXITED(status)) << c.script << ": " << status;
    EXPECT_EQ(WEXITSTATUS(status), c.restored ? 0 : 1) << c.script;
  }
}
#endif

// How a forked copy of the test, standing in for korro, ended running `script`.
int statusOfRunInFork(const std::string& script, bool captured) {
  pid_t pid = ::fork();
  if (pid == 0) {
    ::alarm(60);  // a korro that waits forever dies by SIGALRM instead
    // The signal ends this process inside the run: no outcome comes back.
    if (captured) {
      (void)proc::systemRunner().runCaptured("sh", {"-c", script});
    } else {
      (void)proc::systemRunner().runAttached("sh", {"-c", script});
    }
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

// The child sends the signal to korro (its parent), which passes it on to the
// child, waits for it, and then ends by the same signal: nothing outlives it.
TEST_F(PosixRunnerTest, TermAndHupReachTheChildAndEndKorro) {
  for (int sig : {SIGTERM, SIGHUP}) {
    for (bool captured : {false, true}) {
      const std::string name =
          proc::posix::signalName(sig) + (captured ? ", captured" : ", attached");
      TempDir dir;
      const std::string pidFile = (dir.path() / "pid").string();
      int status = statusOfRunInFork(
          "echo $$ >'" + pidFile + "'; kill -" + std::to_string(sig) + " $PPID; exec sleep 600",
          captured);
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig)
          << name << ": korro's wait status " << status;
      std::ifstream in(pidFile);
      pid_t child = 0;
      ASSERT_TRUE(in >> child) << name;
      if (::kill(child, 0) == 0) {
        ADD_FAILURE() << name << ": the child outlived korro";
        ::kill(child, SIGKILL);
      }
    }
  }
}

// A wait the system refuses for good (here: the pid is no child of ours) ends
// with an error at once instead of being retried.
TEST_F(PosixRunnerTest, RefusedWaitIsAnErrorNotARetry) {
  proc::posix::ForwardedSignals signals;
  // A wait that spins ends the test binary instead of the suite: the alarm
  // at its default action, where ForwardedSignals would hold it.
  sigset_t alarmOnly;
  sigemptyset(&alarmOnly);
  sigaddset(&alarmOnly, SIGALRM);
  std::signal(SIGALRM, SIG_DFL);
  pthread_sigmask(SIG_UNBLOCK, &alarmOnly, nullptr);
  ::alarm(30);
  base::Status status = proc::posix::waitChild(1, signals);
  ::alarm(0);
  EXPECT_EQ(messageOf(status), "wait: no child processes");
}

TEST(HeadTailBufferTest, KeepsHeadAndTailAcrossChunkSizes) {
  struct Case {
    size_t total, chunk;
  };
  const Case cases[] = {{5, 1}, {8, 3}, {9, 1}, {9, 4}, {50, 1}, {50, 7}, {50, 50}};
  for (const Case& c : cases) {
    std::string all;
    for (size_t i = 0; i < c.total; ++i) all += static_cast<char>('a' + i % 26);
    proc::HeadTailBuffer buffer(4);
    for (size_t i = 0; i < c.total; i += c.chunk) buffer.append(all.substr(i, c.chunk));
    std::string want = c.total <= 8 ? all : all.substr(0, 4) + all.substr(c.total - 4);
    EXPECT_EQ(buffer.text(), want) << c.total << "/" << c.chunk;
  }
}

}  // namespace
#endif  // _WIN32
