#pragma once
// The child of the runner tests on every system: the recording stand-in
// (tests/stubs/recorder.c), found through the runner's own lookup and told
// through its environment what to print, how to exit and where to record its
// arguments. What differs between systems (where the stand-in is, how a
// variable is set, how a standard stream is pointed at a file) is kept here,
// so that a test reads the same everywhere.
#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>
#endif
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "base/env.hpp"
#include "base/result.hpp"
#include "proc/runner.hpp"
#ifdef _WIN32
#include "base/error_text_win32.hpp"
#include "base/wide.hpp"
#endif

namespace stub_child {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

inline std::string messageOf(const base::Status& status) {
  return status ? status->message() : "<success>";
}

#ifdef _WIN32
inline constexpr const char* kPathVariable = "%PATH%";

inline std::string utf8(const fs::path& p) {
  return base::toUtf8(p.wstring());
}

// Built beside korro_unit.exe.
inline fs::path stubDirectory() {
  wchar_t buf[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, buf, MAX_PATH);
  return fs::path(std::wstring(buf, n)).parent_path();
}

// The process environment, which children inherit.
inline void setProcessEnv(const std::string& name, const std::optional<std::string>& value) {
  SetEnvironmentVariableW(base::toWide(name).c_str(),
                          value ? base::toWide(*value).c_str() : nullptr);
}

inline unsigned long processId() {
  return GetCurrentProcessId();
}

// wine now and then fails a process start with ERROR_INTERNAL_ERROR; only that
// exact failure is worth another try.
inline bool transientStartFailure(const base::Status& status) {
  return status && status->message().rfind("fork/exec ", 0) == 0 &&
         status->message().find(base::winErrorText(ERROR_INTERNAL_ERROR)) != std::string::npos;
}

// Points this process's standard stream `fd` (0, 1 or 2) at `file` while it
// lives: input reads it, an output writes it anew. The handle is inheritable,
// like the ones korro gets from its parent, so that a child could take it
// without the runner's help.
class StdRedirect {
 public:
  StdRedirect(int fd, const fs::path& file) {
    static constexpr DWORD kStd[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    which_ = kStd[fd];
    saved_ = GetStdHandle(which_);
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    handle_ = CreateFileW(file.c_str(), fd == 0 ? GENERIC_READ : GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                          fd == 0 ? OPEN_EXISTING : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    SetStdHandle(which_, handle_);
  }
  ~StdRedirect() {
    SetStdHandle(which_, saved_);
    CloseHandle(handle_);
  }
  StdRedirect(const StdRedirect&) = delete;
  StdRedirect& operator=(const StdRedirect&) = delete;

 private:
  DWORD which_;
  HANDLE saved_;
  HANDLE handle_;
};
#else
inline constexpr const char* kPathVariable = "$PATH";

inline std::string utf8(const fs::path& p) {
  return p.string();
}

// Named by the build: under qemu it is a build for the host, which the kernel
// starts without the emulator.
inline fs::path stubDirectory() {
  return KORRO_STUB_DIR;
}

inline void setProcessEnv(const std::string& name, const std::optional<std::string>& value) {
  if (value) {
    ::setenv(name.c_str(), value->c_str(), 1);
  } else {
    ::unsetenv(name.c_str());
  }
}

inline unsigned long processId() {
  return static_cast<unsigned long>(::getpid());
}

inline bool transientStartFailure(const base::Status&) {
  return false;
}

// Points this process's standard stream `fd` (0, 1 or 2) at `file` while it
// lives: input reads it, an output writes it anew.
class StdRedirect {
 public:
  StdRedirect(int fd, const fs::path& file) : fd_(fd), saved_(::dup(fd)) {
    std::fflush(nullptr);  // nothing buffered before may land in the file
    int target = ::open(file.c_str(), fd == 0 ? O_RDONLY : O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(target, fd);
    ::close(target);
  }
  ~StdRedirect() {
    std::fflush(nullptr);
    ::dup2(saved_, fd_);
    ::close(saved_);
  }
  StdRedirect(const StdRedirect&) = delete;
  StdRedirect& operator=(const StdRedirect&) = delete;

 private:
  int fd_;
  int saved_;
};
#endif

inline const base::Status& statusOf(const base::Status& status) {
  return status;
}
inline const base::Status& statusOf(const proc::Captured& captured) {
  return captured.status;
}

// A run, tried again after a transient start failure, up to three times more.
template <class Run>
auto retried(Run run) {
  for (int attempt = 0;; ++attempt) {
    auto result = run();
    if (attempt == 3 || !transientStartFailure(statusOf(result))) return result;
  }
}

// Vectors made of the pieces that matter to quoting conventions: blanks,
// quotes, backslash runs (often at the end), empty arguments and non-ASCII text.
inline Args randomArgs(std::mt19937& rng) {
  static const char* const kPieces[] = {" ", "\t", "\"", "\\", "\\\\", "a", "b", "é", "€", "日",
                                        "😀", "&",  "%",  "^",  "'",    "=", "!", "-", "/", "\\\""};
  Args args(rng() % 6);
  for (std::string& arg : args) {
    for (unsigned n = rng() % 8; n > 0; --n) arg += kPieces[rng() % std::size(kPieces)];
    if (rng() % 4 == 0) arg.append(rng() % 3 + 1, '\\');
  }
  return args;
}

inline constexpr const char* kStub = "stub_recorder";

// Each test gets its own directory and record file, a search path that holds
// the stand-in, and no knob left over from another test.
class StubChildTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ =
        fs::temp_directory_path() / ("korro-runner-" + std::to_string(processId()) + "-" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    record_ = dir_ / "record";
    setProcessEnv("RECORD_FILE", utf8(record_));
    env_.set("PATH", utf8(stubDirectory()));
#ifdef _WIN32
    env_.set("PATHEXT", ".exe");
    env_.set("NoDefaultCurrentDirectoryInExePath", "");
#endif
    base::setEnvironment(&env_);
  }

  void TearDown() override {
    base::setEnvironment(nullptr);
    for (const char* name :
         {"RECORD_FILE", "STUB_STDOUT", "STUB_STDERR", "STUB_STDOUT_FILE", "STUB_STDERR_FILE",
          "STUB_REPEAT", "STUB_EXIT", "STUB_CLOSE", "STUB_DELAY_MS", "STUB_SLEEP_MS"}) {
      setProcessEnv(name, std::nullopt);
    }
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // One of the stand-in's knobs, for the runs that follow.
  void stub(const std::string& knob, const std::string& value) {
    setProcessEnv(knob, value);
  }

  // A file of exactly `bytes` in the test's directory; its path.
  std::string file(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
    return utf8(dir_ / name);
  }

  // The bytes of a file in the test's directory.
  std::string contentOf(const std::string& name) {
    std::ifstream in(dir_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  proc::Captured capture(const Args& args, const std::string& program = kStub) {
    return retried([&] { return proc::systemRunner().runCaptured(program, args); });
  }

  base::Status attach(const Args& args, const std::string& program = kStub) {
    return retried([&] { return proc::systemRunner().runAttached(program, args); });
  }

  // The argument vector of each recorded run; the record is emptied.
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

  base::MapEnvironment env_;
  fs::path dir_;
  fs::path record_;
};

}  // namespace stub_child
