/* Starts a program the way a supervisor starts a service: in a session and
 * process group of its own, with every signal at its default action, none
 * blocked and no core files. A non-interactive shell's `&` leaves SIGINT and
 * SIGQUIT ignored; through this program korro starts as if nothing had.
 * Usage: fresh_session PROGRAM [ARG...]; the pid stays the same across exec. */
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/resource.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: fresh_session PROGRAM [ARG...]\n");
    return 2;
  }
  if (setsid() < 0) perror("fresh_session: setsid");
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig) sigaction(sig, &action, NULL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, NULL);
  struct rlimit noCore = {0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  execv(argv[1], argv + 1);
  perror("fresh_session: exec");
  return 127;
}
