#pragma once
// The part of the POSIX runner that tests reach directly: the wait.
#include <sys/types.h>

#include "base/result.hpp"
#include "proc/signals_posix.hpp"

namespace proc::posix {

// Waits for the child `pid` to exit, following its stops (korro stops with
// it and continues it when continued, and is continued itself when the child
// runs again or ends first), stops `signals` while the zombie still
// holds the pid, reaps it, and tells `signals` the signal that killed it, if
// one did. No error on exit status 0; "exit status N", "signal: NAME", or
// "wait: ..." when the system refuses the wait, which ends it at once.
base::Status waitChild(pid_t pid, ForwardedSignals& signals);

}  // namespace proc::posix
