/*
 * Picks the route by handle: GetConsoleMode succeeds for a console, which gets UTF-16 in pieces,
 * while other handles get the raw bytes.
 */
#include "base/std_stream.hpp"

#include <windows.h>

#include <algorithm>

#include "base/error_text_win32.hpp"
#include "base/wide.hpp"

namespace base {
namespace {

// Small pieces: old consoles refuse very large writes.
constexpr size_t kConsoleChunk = 8192;

// Call this right after the failed call, before another API call can replace the last error.
bool fail(std::string& error) {
  error = winErrorText(GetLastError());
  return false;
}

bool writeConsole(HANDLE h, std::wstring_view text, std::string& error) {
  while (!text.empty()) {
    // With 10000 units left, n is 8192; if the last of those is a high surrogate, n drops to 8191
    // and the pair goes whole into the next write.
    size_t n = std::min(text.size(), kConsoleChunk);
    // Never split a surrogate pair between two writes.
    if (n < text.size() && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
    DWORD written = 0;  // counts characters, not units: not usable to advance
    if (!WriteConsoleW(h, text.data(), static_cast<DWORD>(n), &written, nullptr)) {
      return fail(error);
    }
    text.remove_prefix(n);
  }
  return true;
}

bool writeFile(HANDLE h, std::string_view bytes, std::string& error) {
  while (!bytes.empty()) {
    // WriteFile takes a 32-bit count, so each call is capped at 1 GiB.
    DWORD n = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(h, bytes.data(), n, &written, nullptr)) return fail(error);
    bytes.remove_prefix(written);
  }
  return true;
}

}  // namespace

bool writeStdStream(int fd, std::string_view utf8, std::string& error) {
  HANDLE h = GetStdHandle(fd == 1 ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  // Null means the process has no such stream, which sets no last error, so a fixed code supplies
  // the text.
  if (h == INVALID_HANDLE_VALUE || h == nullptr) {
    error = winErrorText(ERROR_INVALID_HANDLE);
    return false;
  }
  DWORD mode = 0;
  if (GetConsoleMode(h, &mode)) return writeConsole(h, toWide(utf8), error);
  return writeFile(h, utf8, error);
}

}  // namespace base
