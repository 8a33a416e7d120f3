#pragma once

namespace base {

// True when the program was started from the desktop shell rather than from a
// console (Windows); always false elsewhere or when it cannot be told.
bool launchedFromDesktop();

}  // namespace base
