#pragma once
// Signals while a child runs: korro passes TERM, HUP, INT, QUIT, USR1 and USR2
// that another process sends it on to the child, waits for it, and then ends
// by the same signal, so that killing korro never leaves ssh or git running as
// an orphan. One the terminal generated (Ctrl-C) already reached the child
// through the process group: korro does not pass it on, but still ends by it
// once the child is gone. A hang-up of the terminal is the exception when korro
// leads the session: the kernel sends that to korro alone. Ending by SIGQUIT
// leaves no core file. Signals korro's parent ignores stay ignored, in korro
// and in the child. Also the names korro gives the signals that end a child.
#include <signal.h>
#include <sys/types.h>

#include <cstddef>

#include <string>

namespace proc::posix {

// "killed", "terminated", ... for the common signals, else "signal N".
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
  static constexpr size_t kCount = 6;
  // Blocks the forwarded signals and catches those not ignored; one that
  // arrives before the child exists stays pending until forwardTo().
  ForwardedSignals();
  // Restores korro's dispositions and mask; when a signal was caught, korro
  // then ends by it.
  ~ForwardedSignals();
  ForwardedSignals(const ForwardedSignals&) = delete;
  ForwardedSignals& operator=(const ForwardedSignals&) = delete;

  const ChildSignals& child() const { return child_; }
  // Unblocks: from now on a caught signal goes to `pid`.
  void forwardTo(pid_t pid);
  // Blocks again and forgets the child. Call after the child has exited and
  // before it is reaped, so that its pid can never name another process.
  void stop();

 private:
  ChildSignals child_;
  sigset_t forwarded_;
  struct sigaction saved_[kCount];
};

}  // namespace proc::posix
