#pragma once
// The parts of the Windows runner that tests reach directly: waiting for a
// process, and the console control handler that is in place while a child runs.
#include <windows.h>

#include "base/result.hpp"

namespace proc::win {

// Waits until `process` has ended: no error on exit code 0, "exit status N" on
// another, "wait: ..." when the system refuses the wait or the exit code.
base::Status waitForExit(HANDLE process);

// Ctrl-C and Ctrl-Break reach every process on the console, the child too.
// While a child runs this program handles them by doing nothing (TRUE): the
// child decides what they mean, and this program stays to report its outcome
// instead of closing the job that holds the child, which would end the child
// before it can restore the console. Closing the console, logoff and shutdown
// are left to the default action (FALSE).
BOOL WINAPI ignoreInterrupt(DWORD event);

// Whether a child run has ignoreInterrupt installed right now.
bool interruptsIgnored();

}  // namespace proc::win
