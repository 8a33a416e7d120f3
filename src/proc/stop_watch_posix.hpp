#pragma once
// The helper that continues a stopped korro. korro follows its child into a
// job-control stop, and a stopped process runs no code: when someone else
// continues the child, or the child ends, only a process outside korro can
// see it and continue korro, which would otherwise stay stopped for good.
#include <sys/types.h>

namespace proc::posix {

// Starts the helper for a korro about to stop: it watches `child` (from
// /proc; Linux only) and continues korro once the child runs again or has
// ended, and korro has stopped. `childStopped`: the child is stopped already;
// otherwise the helper waits to see it stopped first. -1 when there is none.
// Safe in a signal handler.
pid_t startStopWatch(pid_t child, bool childStopped);

// Ends and reaps the helper `watch` (-1: none) once korro runs again.
void endStopWatch(pid_t watch);

}  // namespace proc::posix
