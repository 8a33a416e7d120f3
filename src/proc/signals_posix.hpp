#pragma once
// Signals while a child runs. Each signal that would end korro (TERM, HUP, INT,
// ALRM, the real-time ones, ...) and that another process sends it is passed
// on to the child; korro waits for the child and then ends by a signal too, so
// that killing korro never leaves ssh or git running as an orphan. Not passed
// on: KILL, which cannot be caught, and the faults only korro's own code can
// cause (SEGV, BUS, FPE, ILL, TRAP, SYS). A SIGTSTP sent to korro stops the
// child, then korro; a SIGCONT to korro continues the child. One the terminal
// generated (Ctrl-C, Ctrl-Z) already reached the child through the process
// group: korro does not pass it on, but still ends or stops by it. A hang-up of
// the terminal is the exception when korro leads the session: the kernel sends
// that to korro alone. Signals korro's parent ignores stay ignored, in korro
// and in the child. Also the names korro gives the signals that end a child.
#include <signal.h>
#include <sys/types.h>

#include <string>

#include "base/fd.hpp"

namespace proc::posix {

// "killed", "terminated", ... for the common signals, else the system's
// description in lower case.
std::string signalName(int sig);

// How the child must start: with the mask korro inherited, and the signals
// korro catches back at their default action.
struct ChildSignals {
  sigset_t mask;
  sigset_t defaults;
};

// Lives as long as one child run. Only one exists at a time.
class ForwardedSignals {
 public:
  // Blocks the forwarded signals and catches those not ignored; one that
  // arrives before the child exists stays pending until forwardTo().
  ForwardedSignals();
  // Restores korro's dispositions and mask; when a signal was caught, korro
  // then ends: by the signal that killed the child, else by the one caught
  // first. Without a core file, and with status 128 + the signal where the
  // system will not let korro die by it (korro as PID 1 of a namespace).
  ~ForwardedSignals();
  ForwardedSignals(const ForwardedSignals&) = delete;
  ForwardedSignals& operator=(const ForwardedSignals&) = delete;

  const ChildSignals& child() const { return child_; }
  // Unblocks: from now on a caught signal goes to `pid`.
  void forwardTo(pid_t pid);
  // Blocks again and forgets the child. Call after the child has exited and
  // before it is reaped, so that its pid can never name another process.
  void stop();
  // The child was killed by `sig`.
  void childKilledBy(int sig) { childSignal_ = sig; }

 private:
  ChildSignals child_;
  sigset_t caught_;
  int childSignal_ = 0;
  struct sigaction saved_[NSIG];
};

// Stops korro by `sig` at its default action, whatever korro's own action for
// it; returns once korro is continued.
void stopSelf(int sig);

// A descriptor that turns readable whenever a child of korro changes state,
// for a poll that must also notice a child that stops. Catches SIGCHLD while it
// lives; fd() is -1 when no pipe could be opened.
class ChildEvents {
 public:
  ChildEvents();
  ~ChildEvents();
  ChildEvents(const ChildEvents&) = delete;
  ChildEvents& operator=(const ChildEvents&) = delete;

  int fd() const { return read_.get(); }
  // Empties the pipe once its news has been acted on.
  void clear();

 private:
  base::Fd read_;
  base::Fd write_;
  struct sigaction saved_;
};

}  // namespace proc::posix
