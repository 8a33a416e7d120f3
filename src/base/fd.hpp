#pragma once
// The one owner of a file descriptor: move-only, closed on destruction, and the
// one place where a write is retried after an interruption or a short count.
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace base {

// Writes all of `text` to `fd`, which stays open; the error's text is the
// system's (errno) text.
Status writeAll(int fd, std::string_view text);

class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(other.release()) {}
  Fd& operator=(Fd&& other) noexcept {
    reset(other.release());
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Gives up ownership without closing.
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes the descriptor held, if any, and holds `fd` instead.
  void reset(int fd = -1);
  Status writeAll(std::string_view text) const { return base::writeAll(fd_, text); }

 private:
  int fd_ = -1;
};

// Opens `path` for appending, creating it (rw-r--r--) when missing; an invalid
// Fd when it cannot be opened.
Fd openForAppend(const std::string& path);

// The system calls behind Fd, one file per platform (fd_posix.cpp, fd_win32.cpp).
namespace sys {
// Bytes written, or -1 with errno set.
long writeSome(int fd, const char* data, size_t size);
void close(int fd);
}  // namespace sys

}  // namespace base
