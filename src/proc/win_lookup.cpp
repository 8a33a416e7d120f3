/*
 * Turns a program name into the path of the file to start, asking the given environment and file
 * system for all it needs. findProgram reads the extensions from PATHEXT, then either matches a
 * name that already holds a path or walks the PATH entries, where joinPath builds each candidate
 * and matchBase tests it. On that walk a match in the current directory or under a relative entry
 * is remembered instead of returned, and it blocks a later match that is a different file.
 */
#include "proc/win_lookup.hpp"

#include "proc/runner.hpp"

namespace proc::win {
namespace {

bool isSeparator(char c) {
  return c == '\\' || c == '/';
}

char lowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// A '.' after the last ':', '\' or '/'.
bool hasExtension(std::string_view path) {
  size_t pos = path.find_last_of(".:\\/");
  return pos != std::string_view::npos && path[pos] == '.';
}

// The file that `base` names, as is or with one of the extensions.
std::optional<std::string> matchBase(const std::string& base, const std::vector<std::string>& exts,
                                     const FileSystem& fs) {
  // A name without an extension is tested bare only when the list is empty: with .com and .exe,
  // "ssh" tries ssh.com, then ssh.exe. "ssh.bat" is tried as it stands first, then as ssh.bat.com.
  if ((exts.empty() || hasExtension(base)) && fs.isFile(base)) {
    return std::string(withoutTrailingDotsAndBlanks(base));
  }
  for (const std::string& ext : exts) {
    std::string candidate = base + ext;
    if (fs.isFile(candidate)) return std::string(withoutTrailingDotsAndBlanks(candidate));
  }
  return std::nullopt;
}

base::Error notFound(const std::string& name) {
  return lookupNotFound(name, "%PATH%");
}

}  // namespace

std::vector<std::string> pathExtensions(const std::optional<std::string>& pathext) {
  if (!pathext || pathext->empty()) return {".com", ".exe", ".bat", ".cmd"};
  std::vector<std::string> exts;
  std::string item;
  // Runs one step past the end so that the last item is stored without a closing ';'. "EXE;;.Bat"
  // gives .exe and .bat; ";" alone gives an empty list.
  for (size_t i = 0; i <= pathext->size(); ++i) {
    if (i < pathext->size() && (*pathext)[i] != ';') {
      item += lowerAscii((*pathext)[i]);
      continue;
    }
    if (item.empty()) continue;
    if (item[0] != '.') item.insert(item.begin(), '.');
    exts.push_back(std::move(item));
    item.clear();
  }
  return exts;
}

std::vector<std::string> splitPathList(std::string_view list) {
  std::vector<std::string> entries;
  if (list.empty()) return entries;
  std::string entry;
  bool quoted = false;
  for (char c : list) {
    if (c == '"') {
      quoted = !quoted;
    } else if (c == ';' && !quoted) {
      entries.push_back(std::move(entry));
      entry.clear();
    } else {
      entry += c;
    }
  }
  entries.push_back(std::move(entry));
  return entries;
}

bool isAbsolutePath(std::string_view path) {
  if (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1])) return true;
  // "C:dir" and "\dir" fail here, since both still depend on the current directory or drive.
  return path.size() >= 3 && path[1] == ':' && isSeparator(path[2]);
}

std::string joinPath(std::string_view dir, std::string_view name) {
  std::string path(dir);
  // "C:" alone means the current directory of drive C, so no separator there.
  if (!path.empty() && !isSeparator(path.back()) && path.back() != ':') path += '\\';
  path += name;
  return path;
}

std::string_view withoutTrailingDotsAndBlanks(std::string_view path) {
  size_t nameStart = path.find_last_of(":\\/") + 1;  // 0 when there is none
  size_t last = path.find_last_not_of(". ");
  // In "dir\.." the last other character is the backslash at 3, before nameStart 4; cutting there
  // would leave the directory's own path.
  if (last == std::string_view::npos || last < nameStart) return path;
  return path.substr(0, last + 1);
}

base::Result<std::string> findProgram(const std::string& name, const base::Environment& env,
                                      const FileSystem& fs) {
  const std::vector<std::string> exts = pathExtensions(env.get("PATHEXT"));
  // A name with a path in it skips PATH and the refusal, even when it is relative.
  if (name.find_first_of(":\\/") != std::string::npos) {
    if (auto match = matchBase(name, exts, fs)) return *match;
    return notFound(name);
  }

  std::optional<std::string> refusalCandidate;
  if (!env.get("NoDefaultCurrentDirectoryInExePath")) {
    refusalCandidate = matchBase(joinPath(".", name), exts, fs);
  }
  for (const std::string& dir : splitPathList(env.get("PATH").value_or(""))) {
    // Joined with an empty entry, the name would stand alone and be looked up in the current
    // directory.
    if (dir.empty()) continue;
    std::optional<std::string> match = matchBase(joinPath(dir, name), exts, fs);
    if (!match) continue;
    // With .\ssh.exe remembered, C:\bin\ssh.exe is returned only if both are one file, as when
    // korro runs from C:\bin.
    if (refusalCandidate && !fs.sameFile(*refusalCandidate, *match)) return lookupRefused(name);
    if (isAbsolutePath(*match)) return *match;
    // Keeps the earliest such match; the walk goes on, since a later absolute entry may name the
    // same file.
    if (!refusalCandidate) refusalCandidate = match;
  }
  if (refusalCandidate) return lookupRefused(name);
  return notFound(name);
}

}  // namespace proc::win
