#include <fcntl.h>
#include <unistd.h>

#include "base/fd.hpp"

namespace base {

Fd openForAppend(const std::string& path) {
  // A FIFO that nobody reads would block the open forever, and the TAB with it;
  // with O_NONBLOCK the open fails (ENXIO) and the path counts as one that
  // cannot be opened. Writes then block again, as for any other file.
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644);
  if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return Fd(fd);
}

namespace sys {

long writeSome(int fd, const char* data, size_t size) {
  return static_cast<long>(::write(fd, data, size));
}

void close(int fd) {
  ::close(fd);
}

}  // namespace sys
}  // namespace base
