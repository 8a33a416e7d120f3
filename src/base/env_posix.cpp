/*
 * Reads variables with getenv and copies each value out before returning.
 */
#include <cstdlib>

#include "base/env.hpp"

namespace base {
namespace {

class ProcessEnvironment : public Environment {
 public:
  std::optional<std::string> get(std::string_view name) const override {
    // The view may lack a terminating NUL, which getenv needs.
    const char* v = std::getenv(std::string(name).c_str());
    if (!v) return std::nullopt;
    return std::string(v);
  }
};

}  // namespace

const Environment& processEnvironment() {
  static const ProcessEnvironment env;
  return env;
}

}  // namespace base
