// Child processes on Linux and macOS: lookup on PATH by korro itself, start
// with vfork and execve on Linux and posix_spawn on macOS, wait with waitpid.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "base/env.hpp"
#include "base/errno_text.hpp"
#include "base/text.hpp"
#include "proc/posix_lookup.hpp"
#include "proc/process.hpp"

extern char** environ;

namespace proc {
namespace posix {
namespace {

bool isExecutableFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::string joinPath(std::string_view dir, std::string_view name) {
  if (dir.empty()) dir = ".";
  std::string path(dir);
  if (path.back() != '/') path += '/';
  path += name;
  return path;
}

}  // namespace

base::Result<std::string> findProgram(const std::string& program) {
  if (program.find('/') != std::string::npos) return program;
  // Unset and empty both mean "nowhere": never fall back to the current directory.
  const std::string pathList = base::getEnv("PATH");
  size_t start = 0;
  while (!pathList.empty() && start <= pathList.size()) {
    size_t end = pathList.find(':', start);
    if (end == std::string::npos) end = pathList.size();
    std::string candidate =
        joinPath(std::string_view(pathList).substr(start, end - start), program);
    if (isExecutableFile(candidate)) return candidate;
    start = end + 1;
  }
  return base::Error("exec: " + base::quote(program) + ": executable file not found in $PATH");
}

std::string signalName(int sig) {
  static const std::pair<int, const char*> kNames[] = {
      {SIGKILL, "killed"},
      {SIGTERM, "terminated"},
      {SIGINT, "interrupt"},
      {SIGHUP, "hangup"},
      {SIGSEGV, "segmentation fault"},
      {SIGABRT, "aborted"},
      {SIGPIPE, "broken pipe"},
      {SIGQUIT, "quit"},
      {SIGBUS, "bus error"},
      {SIGFPE, "floating point exception"},
      {SIGILL, "illegal instruction"},
      {SIGUSR1, "user defined signal 1"},
      {SIGUSR2, "user defined signal 2"},
      {SIGALRM, "alarm clock"},
  };
  for (const auto& [number, name] : kNames) {
    if (number == sig) return name;
  }
  return "signal " + std::to_string(sig);
}

}  // namespace posix

namespace {

using base::errnoText;

class Fd {
 public:
  Fd() = default;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }
  int get() const { return fd_; }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

struct Pipe {
  Fd read;
  Fd write;
};

// Both ends close-on-exec: the child gets only what its redirects dup2.
base::Status openPipe(Pipe& p) {
  int fds[2];
#ifdef __APPLE__
  if (::pipe(fds) != 0) return base::Error("pipe: " + errnoText(errno));
  ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  ::fcntl(fds[1], F_SETFD, FD_CLOEXEC);
#else
  if (::pipe2(fds, O_CLOEXEC) != 0) return base::Error("pipe: " + errnoText(errno));
#endif
  p.read.reset(fds[0]);
  p.write.reset(fds[1]);
  return std::nullopt;
}

// How the child's standard streams are set up before the program starts.
struct Redirects {
  bool nullInput = false;  // standard input from the null device
  int out = -1;            // becomes standard output when set
  int err = -1;            // becomes standard error when set
};

base::Error startError(const std::string& path, int code) {
  return base::Error("fork/exec " + path + ": " + errnoText(code));
}

#if defined(__linux__) && !defined(KORRO_POSIX_SPAWN)
// glibc's posix_spawn resets every signal's disposition in the child, some 130
// system calls per start, which is most of the cost of a short child. korro
// installs no signal handlers, so a plain vfork and execve do the same job.

// `fd` as the child's descriptor `target`, kept open across execve.
bool moveTo(int fd, int target) {
  if (fd == target) return ::fcntl(fd, F_SETFD, 0) == 0;
  return ::dup2(fd, target) == target;
}

// Runs in the vforked child, which borrows the parent's memory until execve:
// system calls only, and the failure goes to the parent through `failure`.
[[noreturn]] void execChild(const char* path, char* const* argv, const Redirects& r,
                            volatile int* failure) {
  bool ready = true;
  if (r.nullInput) {
    int fd = ::open("/dev/null", O_RDONLY);
    ready = fd >= 0 && moveTo(fd, 0);
    if (fd > 0) ::close(fd);
  }
  ready = ready && (r.out < 0 || moveTo(r.out, 1)) && (r.err < 0 || moveTo(r.err, 2));
  if (ready) ::execve(path, argv, environ);
  *failure = errno;
  ::_exit(127);
}

base::Result<pid_t> startChild(const std::string& path, char* const* argv, const Redirects& r) {
  volatile int failure = 0;
  pid_t pid = ::vfork();
  if (pid == 0) execChild(path.c_str(), argv, r, &failure);
  if (pid < 0) return startError(path, errno);
  if (failure != 0) {
    ::waitpid(pid, nullptr, 0);
    return startError(path, failure);
  }
  return pid;
}
#else
class FileActions {
 public:
  FileActions() { posix_spawn_file_actions_init(&actions_); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

base::Result<pid_t> startChild(const std::string& path, char* const* argv, const Redirects& r) {
  FileActions actions;
  if (r.nullInput) posix_spawn_file_actions_addopen(actions.get(), 0, "/dev/null", O_RDONLY, 0);
  if (r.out >= 0) posix_spawn_file_actions_adddup2(actions.get(), r.out, 1);
  if (r.err >= 0) posix_spawn_file_actions_adddup2(actions.get(), r.err, 2);
  pid_t pid = -1;
  int rc = ::posix_spawn(&pid, path.c_str(), actions.get(), nullptr, argv, environ);
  if (rc != 0) return startError(path, rc);
  return pid;
}
#endif

// argv[0] is the name as given, not the resolved path, as a shell would pass it.
base::Result<pid_t> spawn(const std::string& path, const std::string& program,
                          const std::vector<std::string>& args, const Redirects& redirects) {
  std::vector<char*> argv;
  argv.reserve(args.size() + 2);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return startChild(path, argv.data(), redirects);
}

base::Status statusError(int status) {
  if (WIFEXITED(status)) {
    int code = WEXITSTATUS(status);
    if (code == 0) return std::nullopt;
    return base::Error(exitStatusText(static_cast<unsigned long>(code)));
  }
  if (WIFSIGNALED(status)) return base::Error("signal: " + posix::signalName(WTERMSIG(status)));
  return base::Error("wait: unexpected status " + std::to_string(status));
}

base::Status waitChild(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return base::Error("wait: " + errnoText(errno));
  }
  return statusError(status);
}

// Reads both pipes until both reach EOF; one poll loop, so a child filling
// either pipe never blocks on the other.
base::Status drain(Fd& outFd, Fd& errFd, std::string& out, posix::HeadTailBuffer& err) {
  pollfd fds[2] = {{outFd.get(), POLLIN, 0}, {errFd.get(), POLLIN, 0}};
  char buf[65536];
  base::Status failure;
  while (fds[0].fd >= 0 || fds[1].fd >= 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return base::Error("poll: " + errnoText(errno));
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n < 0 && !failure) failure = base::Error("read: " + errnoText(errno));
      if (n <= 0) {
        fds[i].fd = -1;
      } else if (i == 0) {
        out.append(buf, static_cast<size_t>(n));
      } else {
        err.append(std::string_view(buf, static_cast<size_t>(n)));
      }
    }
  }
  return failure;
}

class PosixRunner : public Runner {
 public:
  base::Status runAttached(const std::string& program,
                           const std::vector<std::string>& args) override {
    auto path = posix::findProgram(program);
    if (!path) return path.error();
    auto pid = spawn(path.value(), program, args, Redirects{});
    if (!pid) return pid.error();
    return waitChild(pid.value());
  }

  Captured runCaptured(const std::string& program, const std::vector<std::string>& args) override {
    auto path = posix::findProgram(program);
    if (!path) return failedCapture(path.error());
    Pipe out, err;
    if (auto failed = openPipe(out)) return failedCapture(std::move(*failed));
    if (auto failed = openPipe(err)) return failedCapture(std::move(*failed));
    auto pid = spawn(path.value(), program, args, {true, out.write.get(), err.write.get()});
    if (!pid) return failedCapture(pid.error());
    // Only the child may hold the write ends, or the reads never see EOF.
    out.write.reset();
    err.write.reset();
    Captured result;
    posix::HeadTailBuffer errKept(kStderrKeep);
    base::Status readFailure = drain(out.read, err.read, result.out, errKept);
    // A reader that gave up must not leave the child blocked on a full pipe.
    out.read.reset();
    err.read.reset();
    result.err = errKept.text();
    result.status = waitChild(pid.value());
    if (!result.status) result.status = std::move(readFailure);
    return result;
  }

 private:
  static Captured failedCapture(base::Error error) {
    Captured result;
    result.status = std::move(error);
    return result;
  }
};

}  // namespace

Runner& systemRunner() {
  static PosixRunner runner;
  return runner;
}

}  // namespace proc
