#pragma once
// Pure pieces of the POSIX runner, exposed so tests can reach them without
// starting a child.
#include <cstddef>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "proc/head_tail.hpp"

namespace proc::posix {

// The file to start for `program`: a name holding '/' is used as given;
// otherwise the first regular, executable file among the PATH entries. A match
// through a relative entry (empty, "." or any other) is refused, never run. An
// unset or empty PATH finds nothing.
base::Result<std::string> findProgram(const std::string& program);

// "killed", "terminated", ... for the common signals, else "signal N".
std::string signalName(int sig);

using proc::HeadTailBuffer;  // shared with the Windows runner

}  // namespace proc::posix
