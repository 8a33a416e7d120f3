#include "base/output.hpp"

#include "base/std_stream.hpp"

namespace base {
namespace {

// Writes to a standard stream of the process, retrying short writes.
class StdWriter : public Writer {
 public:
  explicit StdWriter(int fd) : fd_(fd) {}
  bool write(std::string_view text) override { return writeStdStream(fd_, text, error_); }
  std::string lastError() const override { return "write /dev/std" + name() + ": " + error_; }

 private:
  std::string name() const { return fd_ == 1 ? "out" : "err"; }
  int fd_;
  std::string error_;
};

Writer* currentOut = nullptr;
Writer* currentErr = nullptr;

}  // namespace

bool StringWriter::write(std::string_view t) {
  if (fail) return false;
  text.append(t);
  return true;
}

Writer& out() {
  static StdWriter w(1);
  return currentOut ? *currentOut : w;
}

Writer& err() {
  static StdWriter w(2);
  return currentErr ? *currentErr : w;
}

void setOutput(Writer* o, Writer* e) {
  currentOut = o;
  currentErr = e;
}

}  // namespace base
