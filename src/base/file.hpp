#pragma once
// The one file the program ever writes: an append-only log.
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace base {

enum class AppendOutcome { Written, NotOpened, WriteFailed };

// Appends `text` to the file at `path`, creating it (rw-r--r--) when missing.
// `error` receives the failure's text when the write fails.
AppendOutcome appendToFile(const std::string& path, std::string_view text, std::string& error);

}  // namespace base
