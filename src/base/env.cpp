#include "base/env.hpp"

#include <cstdlib>

#ifdef _WIN32
#include <windows.h>

#include "base/wide.hpp"
#endif

namespace base {
namespace {

class ProcessEnvironment : public Environment {
 public:
  std::optional<std::string> get(std::string_view name) const override {
#ifdef _WIN32
    std::wstring wname = toWide(name);
    DWORD n = GetEnvironmentVariableW(wname.c_str(), nullptr, 0);
    if (n == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    std::wstring value(n, L'\0');
    n = GetEnvironmentVariableW(wname.c_str(), value.data(), n);
    value.resize(n);
    return toUtf8(value);
#else
    const char* v = std::getenv(std::string(name).c_str());
    if (!v) return std::nullopt;
    return std::string(v);
#endif
  }
};

const Environment* current = nullptr;

}  // namespace

std::optional<std::string> MapEnvironment::get(std::string_view name) const {
  auto it = vars_.find(name);
  if (it == vars_.end()) return std::nullopt;
  return it->second;
}

const Environment& processEnvironment() {
  static const ProcessEnvironment env;
  return env;
}

const Environment& environment() {
  return current ? *current : processEnvironment();
}

void setEnvironment(const Environment* env) {
  current = env;
}

std::string getEnv(std::string_view name) {
  return environment().get(name).value_or("");
}

}  // namespace base
