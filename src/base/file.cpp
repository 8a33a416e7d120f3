/*
 * Opens a file for appending and puts its path in front of write errors.
 */
#include "base/file.hpp"

namespace base {

std::optional<AppendOnlyFile> AppendOnlyFile::open(const std::string& path) {
  Fd fd = openForAppend(path);
  if (!fd.valid()) return std::nullopt;
  return AppendOnlyFile(path, std::move(fd));
}

Status AppendOnlyFile::append(std::string_view text) const {
  // A Status tests true when it holds an error, so this branch handles failure.
  if (Status failed = fd_.writeAll(text)) {
    return Error("write " + path_ + ": " + failed->message());
  }
  return std::nullopt;
}

}  // namespace base
