#pragma once
// All program output goes through one writer per standard stream, so tests and
// fuzzers can point the streams at buffers.
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace base {

class Writer {
 public:
  virtual ~Writer() = default;
  // Writes all of `text`; nothing is retried after a failure.
  virtual Status write(std::string_view text) = 0;
};

// Collects output in memory; can be told to fail, to test write errors.
class StringWriter : public Writer {
 public:
  Status write(std::string_view text) override;
  std::string text;
  bool fail = false;
};

// Most callers drop a failed write on purpose, with (void): a message about an
// error or about the run has nowhere left to report its own failure, and help
// or a completion answer that cannot be shown does not make the run fail.
Writer& out();
Writer& err();
// Replaces the writers; nullptr restores the process's standard output/error.
void setOutput(Writer* out, Writer* err);

}  // namespace base
