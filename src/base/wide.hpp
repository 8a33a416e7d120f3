#pragma once
// UTF-8 inside the program, UTF-16 at the Windows API. The conversions work on
// every system (a wchar_t holds one UTF-16 unit), so they are tested everywhere.
#include <string>
#include <string_view>
#include <vector>

namespace base {

// Invalid UTF-8 and unpaired surrogates become U+FFFD.
std::wstring toWide(std::string_view utf8);
std::string toUtf8(std::wstring_view utf16);

// The arguments of wmain in UTF-8, without the program name (argv[0]).
std::vector<std::string> wideArgs(int argc, wchar_t** argv);

}  // namespace base
