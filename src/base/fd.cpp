#include "base/fd.hpp"

#include <cerrno>

#include "base/errno_text.hpp"

namespace base {

Status writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    long n = sys::writeSome(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    // A write that takes nothing would loop forever: it counts as an I/O error.
    if (n <= 0) return Error(errnoText(n < 0 ? errno : EIO));
    text.remove_prefix(static_cast<size_t>(n));
  }
  return std::nullopt;
}

void Fd::reset(int fd) {
  if (fd_ >= 0) sys::close(fd_);
  fd_ = fd;
}

}  // namespace base
