#pragma once
// Ending the process, in one place, so that tests and fuzzers can catch it.
namespace base {

// Ends the process with `status`. Tests and fuzzers may replace the way it ends.
[[noreturn]] void exitProcess(int status);
using ExitHook = void (*)(int status);
void setExitHook(ExitHook hook);

}  // namespace base
