#pragma once
// Environment variables, read through one replaceable source so that tests and
// fuzzers can run the program against a chosen environment.
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace base {

class Environment {
 public:
  virtual ~Environment() = default;
  // The variable's value; nullopt when it is not set (an empty value is set).
  virtual std::optional<std::string> get(std::string_view name) const = 0;
};

// A fixed set of variables, for tests.
class MapEnvironment : public Environment {
 public:
  MapEnvironment() = default;
  explicit MapEnvironment(std::map<std::string, std::string, std::less<>> vars)
      : vars_(std::move(vars)) {}
  std::optional<std::string> get(std::string_view name) const override;
  void set(std::string name, std::string value) { vars_[std::move(name)] = std::move(value); }

 private:
  std::map<std::string, std::string, std::less<>> vars_;
};

// The process environment (wide API on Windows, converted to UTF-8).
const Environment& processEnvironment();

// The environment the program reads; the process environment unless replaced.
const Environment& environment();
// Replaces the environment; nullptr restores the process environment.
void setEnvironment(const Environment* env);

// Convenience: the value, or "" when unset.
std::string getEnv(std::string_view name);

}  // namespace base
