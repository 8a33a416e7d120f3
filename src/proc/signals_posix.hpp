#pragma once
// Signals while a child runs. Each signal that would end korro (TERM, HUP, INT,
// ALRM, the real-time ones, ...) and that another process sends it is passed
// on to the child; korro waits for the child and then ends by a signal too, so
// that killing korro never leaves ssh or git running as an orphan. So are the
// faults (SEGV, BUS, FPE, ILL, TRAP, SYS) when a process sent them; a real
// fault of korro's own code takes the action it had before. The timers and
// limits (ALRM, VTALRM, PROF, XCPU, XFSZ) only korro can have received, so
// they are passed on whoever sent them. A SIGTSTP sent to korro stops the
// child, then korro; a SIGCONT to korro continues the child. One the terminal
// generated (Ctrl-C, Ctrl-Z) already reached the child through the process
// group: korro does not pass it on, but still ends or stops by it. A hang-up of
// the terminal is the exception when korro leads the session: the kernel sends
// that to korro alone. Signals korro's parent ignores stay ignored, in korro
// and in the child. Also the names korro gives the signals that end a child.
//
// A run of ssh alone sets no handler: its signals stay blocked and come out of
// its wait (sigwaitinfo, Linux). A captured run (git), which polls its pipes,
// sets handlers, once per process, and they stay: outside a run, and in a
// child between its start and its exec, a handler takes the action the signal
// had before, as if it were not there. korro's own code sets no other handler
// for these signals.
#include <signal.h>
#include <sys/types.h>

#include <string>

namespace proc::posix {

// "killed", "terminated", ... for the common signals, else the system's
// description in lower case.
std::string signalName(int sig);

// How the child must start: with the mask korro inherited, and the signals
// korro catches back at their default action (posix_spawn needs them named;
// after vfork korro's handlers take the default action themselves, and execve
// resets them). `parent` is korro, whose end the child must notice.
struct ChildSignals {
  sigset_t mask;
  sigset_t defaults;
  pid_t parent;
};

// Lives as long as one child run. Only one exists at a time.
class ForwardedSignals {
 public:
  // Blocks the forwarded signals and catches those not ignored; one that
  // arrives before the child exists stays pending until forwardTo().
  // `waited`: the caller waits for the child with awaitSignal() between its
  // looks at the child, and nothing else (an attached run). Then, until
  // handlers are set anyway, the signals stay blocked and are taken from the
  // wait, with SIGCHLD: no handler is set at all (Linux).
  explicit ForwardedSignals(bool waited = false);
  // Unblocks; when a signal was caught, korro then ends: by the signal that
  // killed the child, else by the one caught first. Without a core file, and
  // with status 128 + the signal where the system will not let korro die by it
  // (korro as PID 1 of a namespace).
  ~ForwardedSignals();
  ForwardedSignals(const ForwardedSignals&) = delete;
  ForwardedSignals& operator=(const ForwardedSignals&) = delete;

  const ChildSignals& child() const { return child_; }
  // Unblocks: from now on a caught signal goes to `pid`.
  void forwardTo(pid_t pid);
  // Blocks again and forgets the child. Call after the child has exited and
  // before it is reaped, so that its pid can never name another process.
  void stop();
  // Whether the signals are taken by awaitSignal() rather than by handlers.
  bool waited() const { return waited_; }
  // Sleeps until a signal comes and relays it; a change of a child's state
  // (SIGCHLD) only ends the sleep.
  void awaitSignal();
  // The child was killed by `sig`.
  void childKilledBy(int sig) { childSignal_ = sig; }
  // The signal that killed the child; 0 when it exited, or still runs.
  int childSignal() const { return childSignal_; }

 private:
  ChildSignals child_;
  int childSignal_ = 0;
  bool waited_ = false;
  sigset_t waitSet_;
};

// Stops korro by `sig` at its default action, whatever korro's own action for
// it, while `child` stays stopped; returns once korro is continued. korro is
// continued by whoever continues it, or (on Linux) as soon as `child` runs
// again or ends while korro is still stopped: nobody else may ever continue
// it then. `childStopped`: `child` is known to be stopped now; otherwise korro
// waits to see it stopped before it watches for it to run again. Safe in a
// signal handler.
void stopWithChild(int sig, pid_t child, bool childStopped);

// A descriptor that turns readable whenever a child of korro changes state,
// for a poll that must also notice a child that stops: one pipe and a SIGCHLD
// handler for the whole process, set up by the first call. -1 when no pipe
// could be opened.
int childEvents();
// Empties childEvents() once its news has been acted on, and before a wait
// that it should wake.
void clearChildEvents();

}  // namespace proc::posix
