#include "base/output.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/errno_text.hpp"

#ifdef _WIN32
#include "base/win32_console.hpp"
#else
#include <unistd.h>
#endif

namespace base {
namespace {

// Writes to a standard stream of the process, retrying short writes.
class StdWriter : public Writer {
 public:
  explicit StdWriter(int fd) : fd_(fd) {}
  bool write(std::string_view text) override {
#ifdef _WIN32
    if (!writeStdHandle(fd_, text, error_)) return false;
    return true;
#else
    while (!text.empty()) {
      ssize_t n = ::write(fd_, text.data(), text.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        error_ = errnoText(errno);
        return false;
      }
      text.remove_prefix(static_cast<size_t>(n));
    }
    return true;
#endif
  }
  std::string lastError() const override {
    return "write /dev/std" + name() + ": " + error_;
  }

 private:
  std::string name() const {
    return fd_ == 1 ? "out" : "err";
  }
  int fd_;
  std::string error_;
};

ExitHook exitHook = nullptr;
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

void setExitHook(ExitHook hook) {
  exitHook = hook;
}

void exitProcess(int status) {
  if (exitHook) exitHook(status);
  std::exit(status);
}

}  // namespace base
