#pragma once
// Finding the program to start on PATH, exposed so tests can reach it without
// starting a child.
#include <string>

#include "base/result.hpp"

namespace proc::posix {

// The file to start for `program`: a name holding '/' is used as given;
// otherwise the first regular, executable file among the PATH entries. A match
// through a relative entry (empty, "." or any other) is refused, never run. An
// unset or empty PATH finds nothing.
base::Result<std::string> findProgram(const std::string& program);

}  // namespace proc::posix
