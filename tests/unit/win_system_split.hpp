#pragma once
// The system's own reading of a command line, CommandLineToArgvW: the
// reference that korro's command-line writer and splitter are checked against.
#ifdef _WIN32
#include <windows.h>
// windows.h first: shellapi.h relies on its types.
#include <shellapi.h>

#include <string>
#include <vector>

#include "base/wide.hpp"

namespace win_system {

// Every argument of `line`, the program name first.
inline std::vector<std::string> split(const std::string& line) {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(base::toWide(line).c_str(), &argc);
  std::vector<std::string> args;
  if (!argv) return args;
  for (int i = 0; i < argc; ++i) args.push_back(base::toUtf8(argv[i]));
  LocalFree(argv);
  return args;
}

}  // namespace win_system
#endif  // _WIN32
