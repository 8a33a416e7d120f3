#pragma once
// Writing to the process's standard streams, one file per platform.
#include <string>
#include <string_view>

namespace base {

// Writes UTF-8 text to standard output (fd 1) or standard error (fd 2), all of
// it. On Windows a console gets the text as UTF-16 so that every character
// shows; a file or pipe gets the bytes unchanged (no line-end translation).
// False with `error` set when the write fails.
bool writeStdStream(int fd, std::string_view utf8, std::string& error);

}  // namespace base
