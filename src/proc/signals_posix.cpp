#include "proc/signals_posix.hpp"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>
#include <string>
#include <utility>

namespace proc::posix {
namespace {

// Whatever a supervisor or script may send to end korro; each reaches the child.
constexpr int kForwarded[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2};
static_assert(std::size(kForwarded) == ForwardedSignals::kCount);

// Written by the handler: the child to pass signals to, and the first signal
// caught (0: none).
volatile sig_atomic_t forwardPid = 0;
volatile sig_atomic_t caughtSignal = 0;
// Whether korro leads its session; set before the handler is installed.
volatile sig_atomic_t leadsSession = 0;

// A signal another process sent to korro alone is passed on. One the kernel
// generated for korro's process group (Ctrl-C, Ctrl-\) has reached the child
// too, which shares the group; passing it on would deliver it twice.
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

extern "C" void forwardSignal(int sig, siginfo_t* info, void*) {
  int savedErrno = errno;
  if (caughtSignal == 0) caughtSignal = sig;
  pid_t pid = forwardPid;
  if (pid > 0 && childLacks(sig, info)) ::kill(pid, sig);
  errno = savedErrno;
}

// Of the forwarded signals only SIGQUIT dumps core. ssh leaves no core file
// when a Ctrl-\ ends it, and korro, which merely ends the same way, must not
// leave one in the current directory, usually the user's repository. Only the
// soft limit is lowered.
void forgoCoreFile(int sig) {
  if (sig != SIGQUIT) return;
  struct rlimit limit = {};
  if (::getrlimit(RLIMIT_CORE, &limit) != 0) return;
  limit.rlim_cur = 0;
  ::setrlimit(RLIMIT_CORE, &limit);
}

bool isIgnored(const struct sigaction& action) {
  return !(action.sa_flags & SA_SIGINFO) && action.sa_handler == SIG_IGN;
}

}  // namespace

ForwardedSignals::ForwardedSignals() {
  sigemptyset(&forwarded_);
  sigemptyset(&child_.defaults);
  for (int sig : kForwarded) sigaddset(&forwarded_, sig);
  pthread_sigmask(SIG_BLOCK, &forwarded_, &child_.mask);
  caughtSignal = 0;
  forwardPid = 0;
  leadsSession = ::getsid(0) == ::getpid();
  struct sigaction action = {};
  action.sa_sigaction = forwardSignal;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  for (size_t i = 0; i < std::size(kForwarded); ++i) {
    ::sigaction(kForwarded[i], nullptr, &saved_[i]);
    if (isIgnored(saved_[i])) continue;
    ::sigaction(kForwarded[i], &action, nullptr);
    sigaddset(&child_.defaults, kForwarded[i]);
  }
}

void ForwardedSignals::forwardTo(pid_t pid) {
  forwardPid = pid;
  pthread_sigmask(SIG_SETMASK, &child_.mask, nullptr);
}

void ForwardedSignals::stop() {
  pthread_sigmask(SIG_BLOCK, &forwarded_, nullptr);
  forwardPid = 0;
}

ForwardedSignals::~ForwardedSignals() {
  stop();
  for (size_t i = 0; i < std::size(kForwarded); ++i) {
    if (sigismember(&child_.defaults, kForwarded[i]))
      ::sigaction(kForwarded[i], &saved_[i], nullptr);
  }
  int sig = caughtSignal;
  caughtSignal = 0;
  // Pending while blocked; korro's own action for it takes effect with its mask.
  if (sig != 0) {
    forgoCoreFile(sig);
    ::raise(sig);
  }
  pthread_sigmask(SIG_SETMASK, &child_.mask, nullptr);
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

}  // namespace proc::posix
