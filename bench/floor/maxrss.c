// Runs a command (a path, not looked up on PATH) with its output discarded and
// prints its peak resident set size in KiB, as wait4 reports it: the largest
// of the child and anything it waited for. The exit status is the command's.
//
// The meter must be far smaller than anything it measures: a child's peak
// counts the pages it holds before execve, and those come from the parent (all
// of its pages after vfork, the ones it wrote after fork). A dynamically linked
// meter put some 1,300 KiB under every reading, more than the floors
// themselves, so this one does without libc. bench/run.sh measures it.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include "nolibc.h"

static long length(const char* s) {
  long n = 0;
  while (s[n]) ++n;
  return n;
}

static void say(int fd, const char* s) {
  sys(SYS_write, fd, (long)s, length(s), 0);
}

// In the child: output to /dev/null, then the command. A failed start is told
// on a copy of standard error that the command itself never sees.
static int start(char** argv, char** envp) {
  int err = (int)sys(SYS_fcntl, 2, F_DUPFD_CLOEXEC, 3, 0);
  int null = (int)sys(SYS_openat, AT_FDCWD, (long)"/dev/null", O_WRONLY, 0);
  if (null < 0 || sys(SYS_dup3, null, 1, 0, 0) < 0 || sys(SYS_dup3, null, 2, 0, 0) < 0) {
    say(err, "maxrss: cannot open /dev/null\n");
    return 127;
  }
  sys(SYS_execve, (long)argv[0], (long)argv, (long)envp, 0);
  say(err, "maxrss: cannot run ");
  say(err, argv[0]);
  say(err, "\n");
  return 127;
}

static void sayNumber(long n) {
  char text[24];
  char* p = text + sizeof text;
  *--p = '\n';
  do *--p = (char)('0' + n % 10);
  while ((n /= 10) > 0);
  sys(SYS_write, 1, (long)p, text + sizeof text - p, 0);
}

int run(int argc, char** argv, char** envp) {
  if (argc < 2) {
    say(2, "usage: maxrss /path/to/command [args...]\n");
    return 2;
  }
  // fork: the child writes to its own stack before execve, which vfork forbids.
  long pid = sys(SYS_clone, SIGCHLD, 0, 0, 0);
  if (pid == 0) return start(argv + 1, envp);
  int status;
  struct rusage usage;
  if (pid < 0 || sys(SYS_wait4, pid, (long)&status, 0, (long)&usage) < 0) {
    say(2, "maxrss: cannot start or wait for a child\n");
    return 1;
  }
  sayNumber(usage.ru_maxrss);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
