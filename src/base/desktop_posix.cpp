#include "base/desktop.hpp"

namespace base {

// Only Windows has a desktop shell that starts console programs in a window of
// their own.
bool launchedFromDesktop() {
  return false;
}

}  // namespace base
