#pragma once
// Pure pieces of the POSIX runner, exposed so tests can reach them without
// starting a child.
#include <cstddef>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace proc::posix {

// The file to start for `program`: a name holding '/' is used as given;
// otherwise the first regular, executable file among the PATH entries (an
// empty entry is the current directory). An unset or empty PATH finds nothing.
base::Result<std::string> findProgram(const std::string& program);

// "killed", "terminated", ... for the common signals, else "signal N".
std::string signalName(int sig);

// Keeps the first and the last `keep` bytes of everything appended.
class HeadTailBuffer {
 public:
  explicit HeadTailBuffer(size_t keep) : keep_(keep) {}
  void append(std::string_view data);
  std::string text() const;

 private:
  size_t keep_;
  std::string head_;
  std::string tail_;
};

}  // namespace proc::posix
