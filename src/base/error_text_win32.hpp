#pragma once
// Texts for Windows error codes.
#include <string>

namespace base {

// The system's message for a Windows error code: US English where the system
// has it, else its default language, trailing line breaks removed; "winapi
// error #N" when there is no message.
std::string winErrorText(unsigned long code);

}  // namespace base
