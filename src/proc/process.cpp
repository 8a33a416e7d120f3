/*
 * Holds a process-wide runner override that runner() prefers to the system runner while it is set,
 * and words exit codes.
 */
#include "proc/process.hpp"

#include <cstdio>

namespace proc {
namespace {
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
  // 65535 stays decimal; 65536 becomes "exit status 0x10000".
  if (code < 65536) {
    std::snprintf(buf, sizeof buf, "exit status %lu", code);
  } else {
    std::snprintf(buf, sizeof buf, "exit status 0x%lx", code);
  }
  return buf;
}

}  // namespace proc
