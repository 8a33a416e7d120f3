#include "proc/signals_posix.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <string.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <iterator>
#include <string>
#include <utility>

namespace proc::posix {
namespace {

// Whatever a supervisor or script may send to end korro: every signal whose
// default action ends a process, and the real-time ones, but KILL and the
// faults (SEGV, BUS, FPE, ILL, TRAP, SYS), which korro's own code would raise.
constexpr int kEnding[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGABRT, SIGUSR1,   SIGUSR2, SIGPIPE,
                           SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF};
#ifdef __linux__
// Elsewhere SIGIO is ignored by default, and the others do not exist.
constexpr int kEndingOnLinux[] = {SIGSTKFLT, SIGIO, SIGPWR};
#endif

bool isEnding(int sig) {
  if (std::ranges::find(kEnding, sig) != std::end(kEnding)) return true;
#ifdef __linux__
  if (std::ranges::find(kEndingOnLinux, sig) != std::end(kEndingOnLinux)) return true;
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

// Written by the handler: the child to pass signals to, and the first signal
// that would end korro (0: none).
volatile sig_atomic_t forwardPid = 0;
volatile sig_atomic_t caughtSignal = 0;
// Whether korro leads its session; set before the handler is installed.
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
// session (a shell's -c exec'd it), the child has not received it.
bool childLacks(int sig, const siginfo_t* info) {
  return sentByProcess(info) || (sig == SIGHUP && leadsSession);
}

// A stop goes to the child first, so that ssh is not left reading the
// terminal in raw mode; then korro stops, and its shell sees the job stopped.
extern "C" void forwardSignal(int sig, siginfo_t* info, void*) {
  int savedErrno = errno;
  pid_t pid = forwardPid;
  if (pid > 0 && childLacks(sig, info)) ::kill(pid, sig);
  if (sig == SIGTSTP) {
    stopSelf(sig);
  } else if (sig != SIGCONT && caughtSignal == 0) {
    caughtSignal = sig;
  }
  errno = savedErrno;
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

// Ends korro by `sig`, whose action is korro's own again. The kernel discards
// it for the first process of a PID namespace (a container's korro), and then
// the status says it the way a shell would.
[[noreturn]] void endBy(int sig, const sigset_t& mask) {
  forgoCoreFile();
  ::raise(sig);  // pending while blocked, delivered with korro's mask
  pthread_sigmask(SIG_SETMASK, &mask, nullptr);
  ::_exit(128 + sig);
}

bool isIgnored(const struct sigaction& action) {
  return !(action.sa_flags & SA_SIGINFO) && action.sa_handler == SIG_IGN;
}

// Where the SIGCHLD handler reports; -1 outside a ChildEvents.
volatile sig_atomic_t childEventFd = -1;

extern "C" void noteChildEvent(int) {
  int savedErrno = errno;
  char byte = 0;
  [[maybe_unused]] ssize_t written = ::write(childEventFd, &byte, 1);
  errno = savedErrno;
}

// Close-on-exec, and non-blocking: a full pipe already says enough.
bool openEventPipe(base::Fd& read, base::Fd& write) {
  int fds[2];
  if (::pipe(fds) != 0) return false;
  read.reset(fds[0]);
  write.reset(fds[1]);
  for (int fd : fds) {
    if (::fcntl(fd, F_SETFD, FD_CLOEXEC) != 0 || ::fcntl(fd, F_SETFL, O_NONBLOCK) != 0) {
      return false;
    }
  }
  return true;
}

}  // namespace

ForwardedSignals::ForwardedSignals() {
  sigemptyset(&caught_);
  sigemptyset(&child_.defaults);
  for (int sig = 1; sig < NSIG; ++sig) {
    if (isCaught(sig)) sigaddset(&caught_, sig);
  }
  pthread_sigmask(SIG_BLOCK, &caught_, &child_.mask);
  caughtSignal = 0;
  forwardPid = 0;
  leadsSession = ::getsid(0) == ::getpid();
  struct sigaction action = {};
  action.sa_sigaction = forwardSignal;
  sigemptyset(&action.sa_mask);
  for (int sig = 1; sig < NSIG; ++sig) {
    if (!isCaught(sig)) continue;
    // A stop raised in its own handler must take effect at once.
    action.sa_flags = SA_SIGINFO | (sig == SIGTSTP ? SA_NODEFER : 0);
    ::sigaction(sig, &action, &saved_[sig]);
    // Blocked meanwhile, so an ignored signal is never caught.
    if (isIgnored(saved_[sig])) {
      ::sigaction(sig, &saved_[sig], nullptr);
    } else {
      sigaddset(&child_.defaults, sig);
    }
  }
}

void ForwardedSignals::forwardTo(pid_t pid) {
  forwardPid = pid;
  pthread_sigmask(SIG_SETMASK, &child_.mask, nullptr);
}

void ForwardedSignals::stop() {
  pthread_sigmask(SIG_BLOCK, &caught_, nullptr);
  forwardPid = 0;
}

ForwardedSignals::~ForwardedSignals() {
  stop();
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sigismember(&child_.defaults, sig) == 1) ::sigaction(sig, &saved_[sig], nullptr);
  }
  int sig = caughtSignal;
  caughtSignal = 0;
  // The child's own end says more than what korro relayed: a child that
  // caught an INT and was then killed by a TERM ended by the TERM.
  if (sig != 0) endBy(childSignal_ != 0 ? childSignal_ : sig, child_.mask);
  pthread_sigmask(SIG_SETMASK, &child_.mask, nullptr);
}

void stopSelf(int sig) {
  struct sigaction stop = {}, saved = {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  ::sigaction(sig, &stop, &saved);
  ::raise(sig);
  ::sigaction(sig, &saved, nullptr);
}

ChildEvents::ChildEvents() {
  if (!openEventPipe(read_, write_)) {
    read_.reset();
    write_.reset();
    return;
  }
  childEventFd = write_.get();
  struct sigaction action = {};
  action.sa_handler = noteChildEvent;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGCHLD, &action, &saved_);
}

ChildEvents::~ChildEvents() {
  if (!read_.valid()) return;
  ::sigaction(SIGCHLD, &saved_, nullptr);
  childEventFd = -1;
}

void ChildEvents::clear() {
  char buf[64];
  while (::read(read_.get(), buf, sizeof buf) > 0) {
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
