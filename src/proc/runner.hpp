#pragma once
// Child processes behind one interface: a portable contract with a POSIX and a
// Win32 implementation, and a replaceable runner for tests and fuzzers.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.hpp"

namespace proc {

// What a captured run yields: standard output whole, standard error only its
// first and last kStderrKeep bytes, and the run's error (none on exit status 0).
struct Captured {
  std::string out;
  std::string err;
  base::Status status;
};

// A captured run that ended before its program could: no output, only the error.
inline Captured failedCapture(base::Error error) {
  return {{}, {}, std::move(error)};
}

inline constexpr size_t kStderrKeep = 32768;

class Runner {
 public:
  virtual ~Runner() = default;
  // `program` is a bare name ("ssh", "git") looked up on the search path before
  // anything starts; `args` excludes the program name. The child inherits the
  // three standard streams; the call returns when it has exited.
  virtual base::Status runAttached(const std::string& program,
                                   const std::vector<std::string>& args) = 0;
  // Standard input from the null device, both outputs read through pipes
  // concurrently, returns after the child exited and both pipes reached EOF.
  virtual Captured runCaptured(const std::string& program,
                               const std::vector<std::string>& args) = 0;
};

// The platform's real runner.
Runner& systemRunner();
// The runner the program uses; the system runner unless replaced.
Runner& runner();
// Replaces the runner; nullptr restores the system runner.
void setRunner(Runner* r);

// "exit status N": decimal below 65536, "0x" and lower-case hex above.
std::string exitStatusText(unsigned long code);

// The lookup failures, alike on every system: no match on the search path
// (named by `pathVariable`, "$PATH" or "%PATH%"), or a match that was refused
// because it came from the current directory or a relative entry.
base::Error lookupNotFound(const std::string& program, std::string_view pathVariable);
base::Error lookupRefused(const std::string& program);

}  // namespace proc
