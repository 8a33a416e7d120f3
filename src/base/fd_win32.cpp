/*
 * Backs Fd with the C runtime's descriptor calls, converting paths from UTF-8.
 */
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include "base/fd.hpp"
#include "base/wide.hpp"

namespace base {

Fd openForAppend(const std::string& path) {
  // _O_BINARY keeps "\n" from becoming "\r\n"; a failed open yields -1, an invalid Fd.
  return Fd(_wopen(toWide(path).c_str(), _O_WRONLY | _O_APPEND | _O_CREAT | _O_BINARY,
                   _S_IREAD | _S_IWRITE));
}

namespace sys {

long writeSome(int fd, const char* data, size_t size) {
  return _write(fd, data, static_cast<unsigned>(size));
}

void close(int fd) {
  _close(fd);
}

}  // namespace sys
}  // namespace base
