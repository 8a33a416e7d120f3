/*
 * Chooses the runner the program starts children with, and words the exit statuses and lookup
 * failures that runners report.
 */
#include "proc/runner.hpp"

#include <cstdio>

#include "base/text.hpp"

namespace proc {
namespace {
// Not owned: a replacement must outlive its use here, until setRunner installs another or nullptr.
Runner* currentRunner = nullptr;
}  // namespace

Runner& runner() {
  return currentRunner ? *currentRunner : systemRunner();
}

void setRunner(Runner* r) {
  currentRunner = r;
}

std::string exitStatusText(unsigned long code) {
  char buf[40];
  // Large codes are easier to recognize in hex: 3221225477 becomes "exit status 0xc0000005".
  if (code < 65536) {
    std::snprintf(buf, sizeof buf, "exit status %lu", code);
  } else {
    std::snprintf(buf, sizeof buf, "exit status 0x%lx", code);
  }
  return buf;
}

base::Error lookupNotFound(const std::string& program, std::string_view pathVariable) {
  return base::Error("exec: " + base::quote(program) + ": executable file not found in " +
                     std::string(pathVariable));
}

base::Error lookupRefused(const std::string& program) {
  return base::Error("exec: " + base::quote(program) +
                     ": cannot run executable found relative to current directory");
}

}  // namespace proc
