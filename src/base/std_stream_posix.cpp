/*
 * Forwards to writeAll and unpacks its Status; `error` is untouched on success.
 */
#include "base/std_stream.hpp"

#include "base/fd.hpp"

namespace base {

bool writeStdStream(int fd, std::string_view utf8, std::string& error) {
  Status failed = writeAll(fd, utf8);
  if (failed) error = failed->message();
  return !failed;
}

}  // namespace base
