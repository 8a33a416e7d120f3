#include "proc/signals_posix.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <string.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <string>
#include <utility>

#include "proc/stop_watch_posix.hpp"

namespace proc::posix {
namespace {

// Whatever a supervisor or script may send to end korro: every signal whose
// default action ends a process, and the real-time ones, but KILL.
constexpr int kEnding[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGABRT, SIGUSR1,   SIGUSR2, SIGPIPE,
                           SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF};
#ifdef __linux__
// Elsewhere SIGIO is ignored by default, and the others do not exist.
constexpr int kEndingOnLinux[] = {SIGSTKFLT, SIGIO, SIGPWR};
#endif
// Raised by the system for korro's own code, or sent by a process like the others.
constexpr int kFaults[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS};
// Set off by korro's own timers and limits: the kernel sends them to korro
// alone, so the child cannot have received them too.
constexpr int kOwn[] = {SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ};

template <typename List>
bool listed(const List& list, int sig) {
  return std::ranges::find(list, sig) != std::end(list);
}

bool isEnding(int sig) {
  if (listed(kEnding, sig) || listed(kFaults, sig)) return true;
#ifdef __linux__
  if (listed(kEndingOnLinux, sig)) return true;
#endif
#ifdef SIGRTMIN
  return sig >= SIGRTMIN && sig <= SIGRTMAX;
#else
  return false;
#endif
}

// Caught while a child runs: those that end korro, a stop sent to korro, and
// the continue that ends it.
bool isCaught(int sig) {
  return isEnding(sig) || sig == SIGTSTP || sig == SIGCONT;
}

// Set once per process, by the first run; a forked copy inherits them with
// the handlers.
struct Relay {
  bool installed = false;
  sigset_t defaults;  // the signals it catches: not ignored when it started
  // What a fault's earlier action was: a sanitizer's handler, say. Every other
  // signal korro catches was at its default action: a handler does not
  // survive exec, and korro's own code sets none.
  struct sigaction faultsBefore[std::size(kFaults)];
  struct sigaction byDefault;
  struct sigaction handler;
};
Relay relay;

// Where `sig` is in kFaults; -1 when it is no fault.
int faultIndex(int sig) {
  auto at = std::ranges::find(kFaults, sig);
  return at == std::end(kFaults) ? -1 : static_cast<int>(at - std::begin(kFaults));
}

const struct sigaction& actionBefore(int sig) {
  int fault = faultIndex(sig);
  return fault < 0 ? relay.byDefault : relay.faultsBefore[fault];
}

// Written by the handler: the child to pass signals to, and the first signal
// that would end korro (0: none).
volatile sig_atomic_t forwardPid = 0;
volatile sig_atomic_t caughtSignal = 0;
// The process the current run belongs to: a vforked child that has not yet
// called execve runs korro's handlers too.
volatile sig_atomic_t relayPid = 0;
// Whether korro leads its session; set for each run, before signals are unblocked.
volatile sig_atomic_t leadsSession = 0;

// A signal another process sent to korro alone is passed on. One the kernel
// generated for korro's process group (Ctrl-C, Ctrl-\, Ctrl-Z) has reached the
// child too, which shares the group; passing it on would deliver it twice.
bool sentByProcess(const siginfo_t* info) {
#ifdef __linux__
  return info->si_code <= 0;  // SI_USER, SI_QUEUE, SI_TKILL; the kernel's are positive
#else
  return info->si_code == SI_USER || info->si_code == SI_QUEUE;
#endif
}

// A hang-up of the terminal goes to the session leader alone, and to the
// foreground group only once the leader has exited: when korro leads the
// session (a shell's -c exec'd it), the child has not received it. Neither
// has it korro's alarm or one of korro's limits.
bool childLacks(int sig, const siginfo_t* info) {
  return sentByProcess(info) || listed(kOwn, sig) || (sig == SIGHUP && leadsSession);
}

void unblockOne(int sig) {
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, sig);
  pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
}

// What `sig` would have done without the relay: its earlier action takes it,
// then the relay's handler is back (after a stop or a continue; the others
// end korro). The handler's return restores the mask.
void actAsBefore(int sig) {
  ::sigaction(sig, &actionBefore(sig), nullptr);
  unblockOne(sig);
  ::raise(sig);
  ::sigaction(sig, &relay.handler, nullptr);
}

// A fault of korro's own code: the instruction runs again under the earlier
// action (a default that dumps core, a sanitizer's report). A trap or a
// refused system call would not come back, so it is raised again.
void faultAsBefore(int sig) {
  ::sigaction(sig, &actionBefore(sig), nullptr);
  if (sig == SIGTRAP || sig == SIGSYS) ::raise(sig);
}

// What a signal korro took while child `pid` runs does. A stop goes to the
// child first, so that ssh is not left reading the terminal in raw mode; then
// korro stops, and its shell sees the job stopped. Continued, korro continues
// the child, which a shell's `fg` has done already.
void relaySignal(int sig, const siginfo_t* info, pid_t pid) {
  if (childLacks(sig, info)) ::kill(pid, sig);
  if (sig == SIGTSTP) {
    stopWithChild(sig, pid, false);
    ::kill(pid, SIGCONT);
  } else if (sig != SIGCONT && caughtSignal == 0) {
    caughtSignal = sig;
  }
}

extern "C" void forwardSignal(int sig, siginfo_t* info, void*) {
  int savedErrno = errno;
  pid_t pid = forwardPid;
  if (listed(kFaults, sig) && !sentByProcess(info)) {
    faultAsBefore(sig);
  } else if (pid <= 0 || ::getpid() != relayPid) {
    actAsBefore(sig);
  } else {
    relaySignal(sig, info, pid);
  }
  errno = savedErrno;
}

bool isIgnored(const struct sigaction& action) {
  return !(action.sa_flags & SA_SIGINFO) && action.sa_handler == SIG_IGN;
}

// One system call a signal: the earlier action comes back with the new one,
// and an ignored signal gets its ignoring back at once. The caller blocks them
// meanwhile, so an ignored signal is never caught. SA_RESTART: outside a run a
// continue must not interrupt korro's writes.
void install() {
  relay.installed = true;
  sigemptyset(&relay.defaults);
  relay.byDefault.sa_handler = SIG_DFL;
  sigemptyset(&relay.byDefault.sa_mask);
  relay.handler.sa_sigaction = forwardSignal;
  relay.handler.sa_flags = SA_SIGINFO | SA_RESTART | SA_ONSTACK;
  sigemptyset(&relay.handler.sa_mask);
  for (int sig = 1; sig < NSIG; ++sig) {
    if (!isCaught(sig)) continue;
    struct sigaction before = {};
    ::sigaction(sig, &relay.handler, &before);
    if (isIgnored(before)) {
      ::sigaction(sig, &before, nullptr);
      continue;
    }
    sigaddset(&relay.defaults, sig);
    if (int fault = faultIndex(sig); fault >= 0) relay.faultsBefore[fault] = before;
  }
}

const sigset_t& blockedSet() {
  static const sigset_t set = [] {
    sigset_t s;
    sigemptyset(&s);
    for (int sig = 1; sig < NSIG; ++sig) {
      if (isCaught(sig)) sigaddset(&s, sig);
    }
    return s;
  }();
  return set;
}

// The signals korro ignores, from /proc (Linux); false where it cannot be read.
// A blocked signal is queued even when ignored, so a wait must leave them out.
bool readIgnored(sigset_t& ignored) {
#ifdef __linux__
  int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buf[4096];
  ssize_t n = ::read(fd, buf, sizeof buf - 1);
  ::close(fd);
  if (n <= 0) return false;
  buf[n] = '\0';
  const char* line = ::strstr(buf, "\nSigIgn:");
  if (line == nullptr) return false;
  unsigned long long bits = std::strtoull(line + 8, nullptr, 16);
  sigemptyset(&ignored);
  for (int sig = 1; sig < NSIG && sig <= 64; ++sig) {
    if (bits & (1ULL << (sig - 1))) sigaddset(&ignored, sig);
  }
  return true;
#else
  (void)ignored;
  return false;
#endif
}

// ssh leaves no core file when a signal ends it, and korro, which merely ends
// the same way, must not leave one in the current directory, usually the
// user's repository. Only the soft limit is lowered.
void forgoCoreFile() {
  struct rlimit limit = {};
  if (::getrlimit(RLIMIT_CORE, &limit) != 0) return;
  limit.rlim_cur = 0;
  ::setrlimit(RLIMIT_CORE, &limit);
}

// Ends korro by `sig` at its default action. The kernel discards it for the
// first process of a PID namespace (a container's korro), and then the status
// says it the way a shell would.
[[noreturn]] void endBy(int sig, const sigset_t& mask) {
  forgoCoreFile();
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  ::sigaction(sig, &action, nullptr);
  ::raise(sig);  // pending while blocked, delivered with korro's mask
  pthread_sigmask(SIG_SETMASK, &mask, nullptr);
  ::_exit(128 + sig);
}

// Where the SIGCHLD handler reports; -1 until childEvents() opened it.
volatile sig_atomic_t childEventFd = -1;
int childEventRead = -1;

extern "C" void noteChildEvent(int) {
  int savedErrno = errno;
  char byte = 0;
  [[maybe_unused]] ssize_t written = ::write(childEventFd, &byte, 1);
  errno = savedErrno;
}

// Close-on-exec, and non-blocking: a full pipe already says enough.
bool openEventPipe(int fds[2]) {
#ifdef __APPLE__
  if (::pipe(fds) != 0) return false;
  for (int i = 0; i < 2; ++i) {
    if (::fcntl(fds[i], F_SETFD, FD_CLOEXEC) != 0 || ::fcntl(fds[i], F_SETFL, O_NONBLOCK) != 0) {
      ::close(fds[0]);
      ::close(fds[1]);
      return false;
    }
  }
  return true;
#else
  return ::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0;
#endif
}

}  // namespace

ForwardedSignals::ForwardedSignals(bool waited) {
  sigset_t ignored;
  if (waited && !relay.installed && readIgnored(ignored) && sigismember(&ignored, SIGCHLD) == 0) {
    waited_ = true;
    waitSet_ = blockedSet();
    for (int sig = 1; sig < NSIG; ++sig) {
      if (sigismember(&ignored, sig) == 1) sigdelset(&waitSet_, sig);
    }
    sigaddset(&waitSet_, SIGCHLD);
    pthread_sigmask(SIG_BLOCK, &waitSet_, &child_.mask);
    sigemptyset(&child_.defaults);
  } else {
    pthread_sigmask(SIG_BLOCK, &blockedSet(), &child_.mask);
    if (!relay.installed) install();
    child_.defaults = relay.defaults;
  }
  child_.parent = ::getpid();
  relayPid = child_.parent;
  leadsSession = ::getsid(0) == child_.parent;
  caughtSignal = 0;
  forwardPid = 0;
}

void ForwardedSignals::forwardTo(pid_t pid) {
  forwardPid = pid;
  if (!waited_) pthread_sigmask(SIG_SETMASK, &child_.mask, nullptr);
}

void ForwardedSignals::awaitSignal() {
  siginfo_t info = {};
  int sig = ::sigwaitinfo(&waitSet_, &info);
  if (sig > 0 && sig != SIGCHLD && forwardPid > 0) relaySignal(sig, &info, forwardPid);
}

void ForwardedSignals::stop() {
  if (!waited_) pthread_sigmask(SIG_BLOCK, &blockedSet(), nullptr);
  forwardPid = 0;
}

ForwardedSignals::~ForwardedSignals() {
  if (forwardPid != 0) stop();  // else blocked since the start or the wait
  int sig = caughtSignal;
  caughtSignal = 0;
  // The child's own end says more than what korro relayed: a child that
  // caught an INT and was then killed by a TERM ended by the TERM.
  if (sig != 0) endBy(childSignal_ != 0 ? childSignal_ : sig, child_.mask);
  pthread_sigmask(SIG_SETMASK, &child_.mask, nullptr);
}

void stopWithChild(int sig, pid_t child, bool childStopped) {
  pid_t watch = startStopWatch(child, childStopped);
  struct sigaction stop = {}, saved = {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  ::sigaction(sig, &stop, &saved);
  sigset_t one, mask;
  sigemptyset(&one);
  sigaddset(&one, sig);
  pthread_sigmask(SIG_UNBLOCK, &one, &mask);
  ::raise(sig);
  pthread_sigmask(SIG_SETMASK, &mask, nullptr);
  ::sigaction(sig, &saved, nullptr);
  endStopWatch(watch);
}

int childEvents() {
  if (childEventRead >= 0) return childEventRead;
  int fds[2];
  if (!openEventPipe(fds)) return -1;
  childEventRead = fds[0];
  childEventFd = fds[1];
  struct sigaction action = {};
  action.sa_handler = noteChildEvent;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGCHLD, &action, nullptr);
  return childEventRead;
}

void clearChildEvents() {
  char buf[64];
  while (childEventRead >= 0 && ::read(childEventRead, buf, sizeof buf) > 0) {
  }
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
  const char* described = ::strsignal(sig);
  if (described == nullptr) return "signal " + std::to_string(sig);
  std::string name = described;
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

}  // namespace proc::posix
