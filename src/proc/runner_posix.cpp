// Child processes on Linux and macOS: lookup on PATH by korro itself, start
// with vfork and execve on Linux and posix_spawn on macOS, wait with waitid and
// waitpid. Signals sent to korro reach the child while it runs
// (signals_posix.hpp), and a child stopped by job control stops korro with it.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <cerrno>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "base/errno_text.hpp"
#include "base/fd.hpp"
#include "proc/head_tail.hpp"
#include "proc/lookup_posix.hpp"
#include "proc/runner.hpp"
#include "proc/runner_posix.hpp"
#include "proc/signals_posix.hpp"

extern char** environ;

namespace proc {

namespace {

using base::errnoText;
using base::Fd;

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
// system calls per start, which is most of the cost of a short child. korro's
// handlers act as the default action in a child that has not yet called
// execve, which resets them, so a plain vfork and execve do the same job.

// `fd` as the child's descriptor `target`, kept open across execve.
bool moveTo(int fd, int target) {
  if (fd == target) return ::fcntl(fd, F_SETFD, 0) == 0;
  return ::dup2(fd, target) == target;
}

// The parent blocked the caught signals before vfork, and its handlers take
// their default action in the child until execve resets them: the child only
// gets korro's mask back. A parent that dies ends the child the way a closed
// terminal would, with a hang-up, also one that died before this was set; a
// SIGKILL of korro could not be passed on otherwise.
bool restoreSignals(const posix::ChildSignals& s) {
  if (::sigprocmask(SIG_SETMASK, &s.mask, nullptr) != 0) return false;
  if (::prctl(PR_SET_PDEATHSIG, SIGHUP) != 0) return false;
  if (::getppid() != s.parent) ::kill(::getpid(), SIGHUP);
  return true;
}

// Runs in the vforked child: system calls only. A failure's errno goes to the
// parent through `report`, which execve closes on success. A pipe, not the
// borrowed memory, because vfork is a plain fork under some emulators and tools.
[[noreturn]] void execChild(const char* path, char* const* argv, const Redirects& r,
                            const posix::ChildSignals& s, int report) {
  bool ready = true;
  if (r.nullInput) {
    int fd = ::open("/dev/null", O_RDONLY);
    ready = fd >= 0 && moveTo(fd, 0);
    if (fd > 0) ::close(fd);
  }
  ready = ready && (r.out < 0 || moveTo(r.out, 1)) && (r.err < 0 || moveTo(r.err, 2));
  ready = ready && restoreSignals(s);
  if (ready) ::execve(path, argv, environ);
  int code = errno;
  [[maybe_unused]] ssize_t written = ::write(report, &code, sizeof code);
  ::_exit(127);
}

// The report pipe's write end must not sit on a standard descriptor, where the
// child's redirects would replace it.
base::Status openReportPipe(Pipe& p) {
  if (auto failed = openPipe(p)) return failed;
  if (p.write.get() > 2) return std::nullopt;
  int moved = ::fcntl(p.write.get(), F_DUPFD_CLOEXEC, 3);
  if (moved < 0) return base::Error("fcntl: " + errnoText(errno));
  p.write.reset(moved);
  return std::nullopt;
}

// The errno the child reported, or 0 when execve succeeded (EOF).
int readReport(const Fd& report) {
  int code = 0;
  ssize_t n;
  while ((n = ::read(report.get(), &code, sizeof code)) < 0 && errno == EINTR) {
  }
  return n == static_cast<ssize_t>(sizeof code) ? code : 0;
}

base::Result<pid_t> startChild(const std::string& path, char* const* argv, const Redirects& r,
                               const posix::ChildSignals& s) {
  Pipe report;
  if (auto failed = openReportPipe(report)) return std::move(*failed);
  pid_t pid = ::vfork();
  if (pid == 0) execChild(path.c_str(), argv, r, s, report.write.get());
  if (pid < 0) return startError(path, errno);
  report.write.reset();
  if (int failure = readReport(report.read)) {
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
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

// The child starts with korro's inherited mask and the caught signals at their
// default action.
class SpawnAttributes {
 public:
  explicit SpawnAttributes(const posix::ChildSignals& s) {
    posix_spawnattr_init(&attr_);
    posix_spawnattr_setsigmask(&attr_, &s.mask);
    posix_spawnattr_setsigdefault(&attr_, &s.defaults);
    posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  ~SpawnAttributes() { posix_spawnattr_destroy(&attr_); }
  const posix_spawnattr_t* get() const { return &attr_; }

 private:
  posix_spawnattr_t attr_;
};

// `fd` as the child's descriptor `target`. When korro started with that
// standard stream closed, a pipe can already sit on `target`: a dup2 onto itself
// must then clear close-on-exec. Linux does that; macOS leaves the flag set, and
// only its inherit action clears it. That line compiles on Apple systems alone.
void addStream(posix_spawn_file_actions_t* actions, int fd, int target) {
#ifdef __APPLE__
  if (fd == target) {
    posix_spawn_file_actions_addinherit_np(actions, fd);
    return;
  }
#endif
  posix_spawn_file_actions_adddup2(actions, fd, target);
}

base::Result<pid_t> startChild(const std::string& path, char* const* argv, const Redirects& r,
                               const posix::ChildSignals& s) {
  FileActions actions;
  if (r.nullInput) posix_spawn_file_actions_addopen(actions.get(), 0, "/dev/null", O_RDONLY, 0);
  if (r.out >= 0) addStream(actions.get(), r.out, 1);
  if (r.err >= 0) addStream(actions.get(), r.err, 2);
  SpawnAttributes attributes(s);
  pid_t pid = -1;
  int rc = ::posix_spawn(&pid, path.c_str(), actions.get(), attributes.get(), argv, environ);
  if (rc != 0) return startError(path, rc);
  return pid;
}
#endif

// argv[0] is the name as given, not the resolved path, as a shell would pass it.
base::Result<pid_t> spawn(const std::string& path, const std::string& program,
                          const std::vector<std::string>& args, const Redirects& redirects,
                          const posix::ChildSignals& signals) {
  std::vector<char*> argv;
  argv.reserve(args.size() + 2);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return startChild(path, argv.data(), redirects, signals);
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

// A job-control stop: one a shell's `fg` or `bg` ends.
bool isJobControl(int sig) {
  return sig == SIGTSTP || sig == SIGTTIN || sig == SIGTTOU;
}

// The child stopped; takes the report. A job-control stop (ssh's ~^Z, a child
// that stops itself) stops korro by the same signal, so that its shell sees the
// job stopped and takes the terminal back. When korro is continued it
// continues the child, which `fg` has already done for the whole group; when
// someone else continues the child, or it ends, korro is continued too
// (stopWithChild). A SIGSTOP is someone else's to end, with a SIGCONT to the
// child that a stopped korro would never see: korro keeps waiting instead. A
// stop that was ended already is no longer there to take.
void followStop(pid_t pid) {
  siginfo_t taken = {};
  if (::waitid(P_PID, static_cast<id_t>(pid), &taken, WSTOPPED | WNOHANG) != 0) return;
  if (taken.si_pid != pid || !isJobControl(taken.si_status)) return;
  posix::stopWithChild(taken.si_status, pid, true);
  ::kill(pid, SIGCONT);
}

}  // namespace

namespace posix {

base::Status waitChild(pid_t pid, ForwardedSignals& signals) {
  // Waiting for signals, korro only looks at the child, and then sleeps until
  // a signal: SIGCHLD comes after each change of the child's state.
  const int flags = WEXITED | WSTOPPED | WNOWAIT | (signals.waited() ? WNOHANG : 0);
  for (;;) {
    siginfo_t info = {};
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, flags) < 0) {
      if (errno == EINTR) continue;
      break;  // the reaping wait below reports it
    }
    if (info.si_pid != pid) {
      signals.awaitSignal();
      continue;
    }
    if (info.si_code != CLD_STOPPED) break;
    followStop(pid);
  }
  signals.stop();
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return base::Error("wait: " + errnoText(errno));
  }
  if (WIFSIGNALED(status)) signals.childKilledBy(WTERMSIG(status));
  return statusError(status);
}

}  // namespace posix

namespace {

// One read from a pipe that poll found ready, appended to `sink`; at EOF or
// on a failure the pipe leaves the poll. False on a failure.
template <typename Sink>
bool readReady(pollfd& pipe, Sink& sink) {
  char buf[65536];
  ssize_t n = ::read(pipe.fd, buf, sizeof buf);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
  if (n <= 0) {
    pipe.fd = -1;
    return n == 0;
  }
  sink.append(std::string_view(buf, static_cast<size_t>(n)));
  return true;
}

// Reads both pipes until both reach EOF; one poll loop, so a child filling
// either pipe never blocks on the other. A child that stops meanwhile is
// followed at once: stopped by job control it would keep its pipes open, and
// nobody would get the terminal back.
base::Status drain(pid_t pid, Fd& outFd, Fd& errFd, std::string& out, HeadTailBuffer& err) {
  int events = posix::childEvents();
  posix::clearChildEvents();
  followStop(pid);  // a stop before the events were watched
  pollfd fds[3] = {{outFd.get(), POLLIN, 0}, {errFd.get(), POLLIN, 0}, {events, POLLIN, 0}};
  base::Status failure;
  while (fds[0].fd >= 0 || fds[1].fd >= 0) {
    if (::poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      return base::Error("poll: " + errnoText(errno));
    }
    if (fds[2].revents != 0) {
      posix::clearChildEvents();
      followStop(pid);
    }
    bool ok = (fds[0].revents == 0 || readReady(fds[0], out)) &&
              (fds[1].revents == 0 || readReady(fds[1], err));
    if (!ok && !failure) failure = base::Error("read: " + errnoText(errno));
  }
  return failure;
}

// The terminal's settings before an attached run, when standard input is one.
// A child that exits has put back what it changed; one killed by a signal
// (ssh in raw mode, killed) leaves its own, and a shell restores them only
// for a job that a signal ended, which korro is not: korro puts them back
// before it writes anything.
class TerminalModes {
 public:
  TerminalModes() : saved_(::tcgetattr(0, &modes_) == 0) {}
  // Only from the foreground group: the settings are the foreground job's, and
  // a change from the background would stop korro.
  void restore() const {
    if (saved_ && ::tcgetpgrp(0) == ::getpgrp()) ::tcsetattr(0, TCSADRAIN, &modes_);
  }

 private:
  termios modes_ = {};
  bool saved_;
};

class PosixRunner : public Runner {
 public:
  base::Status runAttached(const std::string& program,
                           const std::vector<std::string>& args) override {
    auto path = posix::findProgram(program);
    if (!path) return path.error();
    TerminalModes modes;
    posix::ForwardedSignals signals(true);
    auto pid = spawn(path.value(), program, args, Redirects{}, signals.child());
    if (!pid) return pid.error();
    signals.forwardTo(pid.value());
    base::Status status = posix::waitChild(pid.value(), signals);
    if (signals.childSignal() != 0) modes.restore();
    return status;
  }

  Captured runCaptured(const std::string& program, const std::vector<std::string>& args) override {
    auto path = posix::findProgram(program);
    if (!path) return failedCapture(path.error());
    Pipe out, err;
    if (auto failed = openPipe(out)) return failedCapture(std::move(*failed));
    if (auto failed = openPipe(err)) return failedCapture(std::move(*failed));
    posix::ForwardedSignals signals;
    auto pid = spawn(path.value(), program, args, {true, out.write.get(), err.write.get()},
                     signals.child());
    if (!pid) return failedCapture(pid.error());
    signals.forwardTo(pid.value());
    // Only the child may hold the write ends, or the reads never see EOF.
    out.write.reset();
    err.write.reset();
    Captured result;
    HeadTailBuffer errKept(kStderrKeep);
    base::Status readFailure = drain(pid.value(), out.read, err.read, result.out, errKept);
    // A reader that gave up must not leave the child blocked on a full pipe.
    out.read.reset();
    err.read.reset();
    result.err = errKept.text();
    result.status = posix::waitChild(pid.value(), signals);
    if (!result.status) result.status = std::move(readFailure);
    return result;
  }
};

}  // namespace

Runner& systemRunner() {
  static PosixRunner runner;
  return runner;
}

}  // namespace proc
