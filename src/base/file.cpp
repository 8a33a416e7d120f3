#include "base/file.hpp"

#include "base/fd.hpp"

namespace base {

AppendOutcome appendToFile(const std::string& path, std::string_view text, std::string& error) {
  Fd fd = openForAppend(path);
  if (!fd.valid()) return AppendOutcome::NotOpened;
  if (Status failed = fd.writeAll(text)) {
    error = "write " + path + ": " + failed->message();
    return AppendOutcome::WriteFailed;
  }
  return AppendOutcome::Written;
}

}  // namespace base
