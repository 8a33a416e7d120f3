#include "proc/stop_watch_posix.hpp"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#ifdef __linux__
#include <fcntl.h>
#include <sys/prctl.h>

#include <ctime>
#endif

namespace proc::posix {

#ifdef __linux__
namespace {

// "/proc/PID/stat" in `buf`, without the C library's formatting, which is no
// safe call in a signal handler or a forked copy.
void statPath(pid_t pid, char (&buf)[32]) {
  char digits[16];
  int n = 0;
  auto value = static_cast<unsigned long>(pid);
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0 && n < 15);
  const char prefix[] = "/proc/";
  int at = 0;
  for (const char* p = prefix; *p != '\0'; ++p) buf[at++] = *p;
  while (n > 0) buf[at++] = digits[--n];
  for (const char* p = "/stat"; *p != '\0'; ++p) buf[at++] = *p;
  buf[at] = '\0';
}

// The process's state letter (R, S, T, t, Z, ...), or 0 when it is gone. It
// follows the command name in parentheses, which may itself hold any byte.
char stateOf(const char* path) {
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char buf[128];
  ssize_t n = ::read(fd, buf, sizeof buf);
  ::close(fd);
  int close = -1;
  for (int i = 0; i < n; ++i) {
    if (buf[i] == ')') close = i;
  }
  return close >= 0 && close + 2 < n ? buf[close + 2] : 0;
}

bool isStopped(char state) {
  return state == 'T' || state == 't';
}

// From 5 ms up to a tenth of a second: quick after a short stop, and next to
// nothing for a session left stopped for hours.
void pause(long& ms) {
  timespec t = {0, ms * 1000000L};
  ::nanosleep(&t, nullptr);
  if (ms < 100) ms *= 2;
}

// The helper's whole life. All signals stay blocked: those meant for korro's
// group (Ctrl-C, Ctrl-Z, a hang-up) are not the helper's business. It dies
// with korro, and korro ends it once continued.
[[noreturn]] void watch(pid_t korro, pid_t child, bool seenStopped) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != korro) ::_exit(0);
  char childPath[32], korroPath[32];
  statPath(child, childPath);
  statPath(korro, korroPath);
  long ms = 5;
  for (;;) {
    char state = stateOf(childPath);
    if (isStopped(state)) {
      seenStopped = true;
    } else if (seenStopped || state == 'Z' || state == 0) {
      break;
    }
    pause(ms);
  }
  // A continue sent before korro has stopped would be lost.
  ms = 5;
  while (!isStopped(stateOf(korroPath))) {
    if (::getppid() != korro) ::_exit(0);
    pause(ms);
  }
  ::kill(korro, SIGCONT);
  ::_exit(0);
}

// fork runs the C library's fork handlers, which take locks: in a signal
// handler that interrupted malloc it would never return. _Fork runs none.
pid_t forkBare() {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 34)
  return ::_Fork();
#else
  return ::fork();
#endif
}

}  // namespace

pid_t startStopWatch(pid_t child, bool childStopped) {
  sigset_t all, saved;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &saved);
  pid_t korro = ::getpid();
  pid_t pid = forkBare();
  if (pid == 0) watch(korro, child, childStopped);
  pthread_sigmask(SIG_SETMASK, &saved, nullptr);
  return pid > 0 ? pid : -1;
}

void endStopWatch(pid_t watch) {
  if (watch <= 0) return;
  int savedErrno = errno;
  ::kill(watch, SIGKILL);
  while (::waitpid(watch, nullptr, 0) < 0 && errno == EINTR) {
  }
  errno = savedErrno;
}

#else
// Elsewhere no process can see another's state: korro waits to be continued.
pid_t startStopWatch(pid_t, bool) {
  return -1;
}

void endStopWatch(pid_t) {}
#endif

}  // namespace proc::posix
