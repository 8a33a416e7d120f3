#include "proc/lookup_posix.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <string_view>

#include "base/env.hpp"
#include "proc/runner.hpp"

namespace proc::posix {
namespace {

bool isExecutableFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::string joinPath(std::string_view dir, std::string_view name) {
  if (dir.empty()) dir = ".";
  std::string path(dir);
  if (path.back() != '/') path += '/';
  path += name;
  return path;
}

}  // namespace

base::Result<std::string> findProgram(const std::string& program) {
  if (program.find('/') != std::string::npos) return program;
  // Unset and empty both mean "nowhere": never fall back to the current directory.
  const std::string pathList = base::getEnv("PATH");
  size_t start = 0;
  while (!pathList.empty() && start <= pathList.size()) {
    size_t end = pathList.find(':', start);
    if (end == std::string::npos) end = pathList.size();
    std::string candidate =
        joinPath(std::string_view(pathList).substr(start, end - start), program);
    if (isExecutableFile(candidate)) {
      // The current directory may be a freshly cloned, hostile repository.
      if (candidate.front() != '/') return lookupRefused(program);
      return candidate;
    }
    start = end + 1;
  }
  return lookupNotFound(program, "$PATH");
}

}  // namespace proc::posix
