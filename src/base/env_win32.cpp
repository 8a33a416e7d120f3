/*
 * Looks variables up through the wide API, converting the name from UTF-8 and the value back.
 */
#include <windows.h>

#include "base/env.hpp"
#include "base/wide.hpp"

namespace base {
namespace {

class ProcessEnvironment : public Environment {
 public:
  std::optional<std::string> get(std::string_view name) const override {
    std::wstring wname = toWide(name);
    // Without a buffer the call returns the size including the terminator: 4 for "abc".
    DWORD n = GetEnvironmentVariableW(wname.c_str(), nullptr, 0);
    if (n == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    std::wstring value(n, L'\0');
    // On success this returns the length without the terminator, 3, so the resize drops it.
    n = GetEnvironmentVariableW(wname.c_str(), value.data(), n);
    value.resize(n);
    return toUtf8(value);
  }
};

}  // namespace

const Environment& processEnvironment() {
  static const ProcessEnvironment env;
  return env;
}

}  // namespace base
