/* Starts a program the way a supervisor starts a service: in a session and
 * process group of its own, with every signal at its default action, none
 * blocked and no core files. A non-interactive shell's `&` leaves SIGINT and
 * SIGQUIT ignored; through this program korro starts as if nothing had.
 * Usage: fresh_session [--job] [--cores] PROGRAM [ARG...]; the pid stays the
 * same across exec. --job: a process group of its own in the caller's
 * session instead, as a shell starts a job: only there does a stop by default
 * action take effect (the kernel discards one in an orphaned group, as a new
 * session's is). --cores: core files up to the caller's hard limit. */
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/resource.h>
#include <unistd.h>

int main(int argc, char** argv) {
  int job = 0, cores = 0, first = 1;
  for (; first < argc; ++first) {
    if (strcmp(argv[first], "--job") == 0) {
      job = 1;
    } else if (strcmp(argv[first], "--cores") == 0) {
      cores = 1;
    } else {
      break;
    }
  }
  if (first >= argc) {
    fprintf(stderr, "usage: fresh_session [--job] [--cores] PROGRAM [ARG...]\n");
    return 2;
  }
  if (job ? setpgid(0, 0) < 0 : setsid() < 0) perror("fresh_session: setsid/setpgid");
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig) sigaction(sig, &action, NULL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, NULL);
  struct rlimit core = {0, 0};
  if (cores) getrlimit(RLIMIT_CORE, &core);
  core.rlim_cur = core.rlim_max;
  setrlimit(RLIMIT_CORE, &core);
  execv(argv[first], argv + first);
  perror("fresh_session: exec");
  return 127;
}
