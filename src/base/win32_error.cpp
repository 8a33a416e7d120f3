/*
 * Turns a Windows error code into UTF-8 text, falling back to the bare number when the system has
 * no message or the build is not for Windows.
 */
#include "base/win32_error.hpp"

#ifdef _WIN32
#include <windows.h>

#include "base/wide.hpp"
#endif

namespace base {
namespace {

#ifdef _WIN32
// Empty when the lookup fails, because `n` is then 0; winErrorText relies on that to try the next
// source.
std::wstring formatMessage(DWORD code, DWORD language) {
  wchar_t buf[512];
  DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           code, language, buf, sizeof buf / sizeof buf[0], nullptr);
  while (n > 0 && (buf[n - 1] == L'\n' || buf[n - 1] == L'\r')) --n;
  return std::wstring(buf, n);
}
#endif

}  // namespace

std::string winErrorText(unsigned long code) {
#ifdef _WIN32
  std::wstring text = formatMessage(code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
  // Language 0 lets the system choose, for when the US English text is not available.
  if (text.empty()) text = formatMessage(code, 0);
  if (!text.empty()) return toUtf8(text);
#endif
  return "winapi error #" + std::to_string(code);
}

}  // namespace base
