/*
 * Runs the installed hook, if any, before std::exit.
 */
#include "base/exit.hpp"

#include <cstdlib>

namespace base {
namespace {

ExitHook exitHook = nullptr;

}  // namespace

void setExitHook(ExitHook hook) {
  exitHook = hook;
}

void exitProcess(int status) {
  // A hook that returns does not prevent the exit.
  if (exitHook) exitHook(status);
  std::exit(status);
}

}  // namespace base
