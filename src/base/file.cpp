#include "base/file.hpp"

#include <cerrno>
#include <cstring>

#include "base/errno_text.hpp"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include "base/wide.hpp"
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace base {
namespace {

int openForAppend(const std::string& path) {
#ifdef _WIN32
  return _wopen(toWide(path).c_str(), _O_WRONLY | _O_APPEND | _O_CREAT | _O_BINARY,
                _S_IREAD | _S_IWRITE);
#else
  // A FIFO that nobody reads would block the open forever, and the TAB with it;
  // with O_NONBLOCK the open fails (ENXIO) and the path counts as one that
  // cannot be opened. Writes then block again, as for any other file.
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644);
  if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
#endif
}

long writeSome(int fd, const char* data, size_t size) {
#ifdef _WIN32
  return _write(fd, data, static_cast<unsigned>(size));
#else
  return static_cast<long>(::write(fd, data, size));
#endif
}

void closeFd(int fd) {
#ifdef _WIN32
  _close(fd);
#else
  ::close(fd);
#endif
}

}  // namespace

AppendOutcome appendToFile(const std::string& path, std::string_view text, std::string& error) {
  int fd = openForAppend(path);
  if (fd < 0) return AppendOutcome::NotOpened;
  AppendOutcome outcome = AppendOutcome::Written;
  while (!text.empty()) {
    long n = writeSome(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = "write " + path + ": " + errnoText(n < 0 ? errno : EIO);
      outcome = AppendOutcome::WriteFailed;
      break;
    }
    text.remove_prefix(static_cast<size_t>(n));
  }
  closeFd(fd);
  return outcome;
}

}  // namespace base
