#pragma once
// How Windows programs are found: PATHEXT, the current-directory refusal and
// quoted PATH entries. Pure logic over an injectable file system, so that the
// rules are tested on every build.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/env.hpp"
#include "base/result.hpp"

namespace proc::win {

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // `path` names an existing file that is not a directory.
  virtual bool isFile(const std::string& path) const = 0;
  // Both paths name one file; false when that cannot be shown.
  virtual bool sameFile(const std::string& a, const std::string& b) const = 0;
};

// The extensions to try, lower-case with a leading '.': from PATHEXT when it is
// set and not empty, else .com, .exe, .bat, .cmd.
std::vector<std::string> pathExtensions(const std::optional<std::string>& pathext);

// PATH split at ';' outside double quotes, quotes removed; empty entries kept.
std::vector<std::string> splitPathList(std::string_view list);

// A drive-rooted path ("C:\", "C:/") or a UNC path ("\\server", "//server").
bool isAbsolutePath(std::string_view path);

// `dir` and `name` with one separator between them; none after a bare drive
// ("D:"), which stands for that drive's current directory, not its root.
std::string joinPath(std::string_view dir, std::string_view name);

// `path` without the dots and blanks that end its last component: Windows drops
// them when it opens a file, so "ssh.bat." and "ssh.bat " open ssh.bat. A
// component made only of dots and blanks is left as it is.
std::string_view withoutTrailingDotsAndBlanks(std::string_view path);

// The file to start for program `name`, found in the current directory and on
// PATH as Windows would; a match in the current directory (or through a
// relative PATH entry) is refused rather than run. The path returned names the
// file as Windows opens it (see withoutTrailingDotsAndBlanks), so that what it
// is, a batch file or not, can be told from its name. Errors are the
// "exec: ..." texts the user sees.
base::Result<std::string> findProgram(const std::string& name, const base::Environment& env,
                                      const FileSystem& fs);

}  // namespace proc::win
