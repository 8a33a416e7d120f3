/*
 * Routes each lookup through one replaceable pointer, falling back to the process environment
 * while it is null.
 */
#include "base/env.hpp"

namespace base {
namespace {

const Environment* current = nullptr;

}  // namespace

std::optional<std::string> MapEnvironment::get(std::string_view name) const {
  auto it = vars_.find(name);
  if (it == vars_.end()) return std::nullopt;
  return it->second;
}

const Environment& environment() {
  return current ? *current : processEnvironment();
}

// Keeps the pointer, not a copy, so `env` must outlive its use here.
void setEnvironment(const Environment* env) {
  current = env;
}

std::string getEnv(std::string_view name) {
  return environment().get(name).value_or("");
}

}  // namespace base
