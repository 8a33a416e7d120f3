#pragma once
// The one file the program ever writes: an append-only log. Opening and writing
// are separate steps because a caller may treat a log it cannot open differently
// from one whose write fails.
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/fd.hpp"
#include "base/result.hpp"

namespace base {

class AppendOnlyFile {
 public:
  // Opens the file at `path`, creating it (rw-r--r--) when missing; nothing
  // when it cannot be opened.
  static std::optional<AppendOnlyFile> open(const std::string& path);
  // Appends all of `text`; the error names the file.
  Status append(std::string_view text) const;

 private:
  AppendOnlyFile(std::string path, Fd fd) : path_(std::move(path)), fd_(std::move(fd)) {}
  std::string path_;
  Fd fd_;
};

}  // namespace base
