#include "path_entries.hpp"

#include <algorithm>
#include <vector>

namespace pathedit {
namespace {

constexpr wchar_t kSeparator = L';';

wchar_t foldAscii(wchar_t c) {
  return c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c;
}

std::wstring_view withoutTrailingBackslash(std::wstring_view path) {
  if (!path.empty() && path.back() == L'\\') path.remove_suffix(1);
  return path;
}

// A drive and its root (C:\...) or a network share (\\server\...): an entry
// relative to the current folder or drive would find other programs.
bool isAbsolute(std::wstring_view folder) {
  if (folder.starts_with(LR"(\\)")) return true;
  wchar_t drive = folder.empty() ? L'\0' : foldAscii(folder[0]);
  return drive >= L'a' && drive <= L'z' && folder.substr(1, 2) == L":\\";
}

// Every entry, empty ones included: "a;;b;" is a, "", b, "".
std::vector<std::wstring_view> entries(std::wstring_view path) {
  std::vector<std::wstring_view> list;
  for (;;) {
    size_t end = path.find(kSeparator);
    list.push_back(path.substr(0, end));
    if (end == std::wstring_view::npos) return list;
    path.remove_prefix(end + 1);
  }
}

}  // namespace

bool namesFolder(std::wstring_view entry, std::wstring_view folder) {
  entry = withoutTrailingBackslash(entry);
  folder = withoutTrailingBackslash(folder);
  return !folder.empty() && std::ranges::equal(entry, folder, {}, foldAscii, foldAscii);
}

std::optional<std::string> folderProblem(std::wstring_view folder) {
  if (withoutTrailingBackslash(folder).empty()) return "the folder name is empty";
  if (folder.find(kSeparator) != std::wstring_view::npos) {
    return "a folder whose name holds ';' cannot be a PATH entry";
  }
  // A console reads %NAME% in PATH as a variable: another folder than this.
  if (folder.find(L'%') != std::wstring_view::npos) {
    return "a folder whose name holds '%' cannot be a PATH entry";
  }
  if (!isAbsolute(folder)) return "the folder must be a full path, such as C:\\Tools\\korro";
  return std::nullopt;
}

std::wstring withFolder(std::wstring_view path, std::wstring_view folder) {
  std::vector<std::wstring_view> list = entries(path);
  bool present = std::ranges::any_of(
      list, [folder](std::wstring_view entry) { return namesFolder(entry, folder); });
  std::wstring result(path);
  if (present) return result;
  if (path.empty()) return std::wstring(folder);
  // A trailing ';' stays the last character, so that removing the folder
  // later gives back exactly this value.
  if (path.back() == kSeparator) return result.append(folder).append(1, kSeparator);
  return result.append(1, kSeparator).append(folder);
}

std::wstring withoutFolder(std::wstring_view path, std::wstring_view folder) {
  std::wstring result;
  bool first = true;
  for (std::wstring_view entry : entries(path)) {
    if (namesFolder(entry, folder)) continue;
    if (!first) result += kSeparator;
    result += entry;
    first = false;
  }
  return result;
}

}  // namespace pathedit
