#pragma once
// All program output goes through one writer per standard stream, so tests and
// fuzzers can point the streams at buffers.
#include <string>
#include <string_view>

namespace base {

class Writer {
 public:
  virtual ~Writer() = default;
  // Writes all of `text`; false when the write failed (nothing is retried).
  virtual bool write(std::string_view text) = 0;
  // Text of the last failure, for commands that must report it.
  virtual std::string lastError() const { return "write error"; }
};

// Collects output in memory; can be told to fail, to test write errors.
class StringWriter : public Writer {
 public:
  bool write(std::string_view text) override;
  std::string lastError() const override { return "write failed"; }
  std::string text;
  bool fail = false;
};

Writer& out();
Writer& err();
// Replaces the writers; nullptr restores the process's standard output/error.
void setOutput(Writer* out, Writer* err);

}  // namespace base
