/*
 * Hands out the writer for each standard stream: the replacement given to setOutput, or else a
 * static StdWriter that passes text to writeStdStream.
 */
#include "base/output.hpp"

#include "base/std_stream.hpp"

namespace base {
namespace {

// Writes to a standard stream of the process, retrying short writes.
class StdWriter : public Writer {
 public:
  explicit StdWriter(int fd) : fd_(fd) {}
  Status write(std::string_view text) override {
    std::string error;
    if (writeStdStream(fd_, text, error)) return std::nullopt;
    return Error("write /dev/std" + name() + ": " + error);
  }

 private:
  std::string name() const { return fd_ == 1 ? "out" : "err"; }
  int fd_;
};

// Borrowed, not owned: a replacement must outlive its use.
Writer* currentOut = nullptr;
Writer* currentErr = nullptr;

}  // namespace

Status StringWriter::write(std::string_view t) {
  // A failing write leaves the collected text unchanged.
  if (fail) return Error("write failed");
  text.append(t);
  return std::nullopt;
}

Writer& out() {
  static StdWriter w(1);
  return currentOut ? *currentOut : w;
}

Writer& err() {
  static StdWriter w(2);
  return currentErr ? *currentErr : w;
}

// Sets both streams at once; a null for one restores that stream alone.
void setOutput(Writer* o, Writer* e) {
  currentOut = o;
  currentErr = e;
}

}  // namespace base
