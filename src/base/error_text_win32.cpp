/*
 * Asks the system for a message in US English, then with language 0, and finally builds a text
 * from the number.
 */
#include "base/error_text_win32.hpp"

#include <windows.h>

#include "base/wide.hpp"

namespace base {
namespace {

// Gives an empty string when FormatMessageW fails (n is 0), which sends winErrorText to its next
// step.
std::wstring formatMessage(DWORD code, DWORD language) {
  wchar_t buf[512];
  // IGNORE_INSERTS leaves placeholders such as %1 as they are, since no arguments are passed.
  DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           code, language, buf, sizeof buf / sizeof buf[0], nullptr);
  while (n > 0 && (buf[n - 1] == L'\n' || buf[n - 1] == L'\r')) --n;
  return std::wstring(buf, n);
}

}  // namespace

std::string winErrorText(unsigned long code) {
  std::wstring text = formatMessage(code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
  if (text.empty()) text = formatMessage(code, 0);
  if (!text.empty()) return toUtf8(text);
  return "winapi error #" + std::to_string(code);
}

}  // namespace base
