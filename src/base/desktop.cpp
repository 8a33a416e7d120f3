/*
 * Answers false on every build that does not define _WIN32.
 */
#include "base/desktop.hpp"

namespace base {

#ifndef _WIN32
bool launchedFromDesktop() {
  return false;
}
#endif

}  // namespace base
