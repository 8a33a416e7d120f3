#pragma once
#include <string>

namespace base {

// The system's text for an errno value, lower-cased like the program's own
// messages: "no space left on device".
std::string errnoText(int code);

}  // namespace base
