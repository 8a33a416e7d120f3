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

// A drive and its root (C:\...): an entry relative to the current folder or
// drive would find other programs, and korro does not install onto a network
// share, whose folder may be gone when a console starts.
bool isOnDrive(std::wstring_view folder) {
  wchar_t drive = folder.empty() ? L'\0' : foldAscii(folder[0]);
  return drive >= L'a' && drive <= L'z' && folder.substr(1, 2) == L":\\";
}

bool isDeviceName(std::wstring_view name) {
  std::wstring base;
  for (wchar_t c : name.substr(0, name.find(L'.'))) base += foldAscii(c);
  for (const wchar_t* device : {L"con", L"prn", L"aux", L"nul"}) {
    if (base == device) return true;
  }
  return base.size() == 4 && (base.starts_with(L"com") || base.starts_with(L"lpt")) &&
         base[3] >= L'1' && base[3] <= L'9';
}

// Why NAME, one folder of a path, is not a name Windows keeps as written.
std::optional<std::string> nameProblem(std::wstring_view name) {
  if (name.empty()) return "the path holds an empty folder name (\\\\)";
  for (wchar_t c : name) {
    if (c < 32 || std::wstring_view(LR"(<>:"/|?*)").find(c) != std::wstring_view::npos) {
      return "a folder name cannot hold any of < > : \" / | ? * or control characters";
    }
  }
  if (name.back() == L'.' || name.back() == L' ') {
    return "a folder name cannot end in a dot or a blank (nor be . or ..)";
  }
  if (isDeviceName(name)) return "a folder name cannot be a device name such as NUL or COM1";
  return std::nullopt;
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

bool sameAsciiName(std::wstring_view a, std::wstring_view b) {
  return std::ranges::equal(a, b, {}, foldAscii, foldAscii);
}

bool namesFolder(std::wstring_view entry, std::wstring_view folder, SameName same) {
  entry = withoutTrailingBackslash(entry);
  folder = withoutTrailingBackslash(folder);
  return !folder.empty() && same(entry, folder);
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
  if (!isOnDrive(folder)) {
    return "the folder must be a full path on a drive, such as C:\\Tools\\korro";
  }
  std::wstring_view names = withoutTrailingBackslash(folder.substr(3));
  if (names.empty()) return "the folder cannot be the root of a drive";
  for (;;) {
    size_t end = names.find(L'\\');
    if (auto problem = nameProblem(names.substr(0, end))) return problem;
    if (end == std::wstring_view::npos) return std::nullopt;
    names.remove_prefix(end + 1);
  }
}

std::wstring withFolder(std::wstring_view path, std::wstring_view folder, SameName same) {
  std::vector<std::wstring_view> list = entries(path);
  bool present = std::ranges::any_of(
      list, [&](std::wstring_view entry) { return namesFolder(entry, folder, same); });
  std::wstring result(path);
  if (present) return result;
  if (path.empty()) return std::wstring(folder);
  // A trailing ';' stays the last character, so that removing the folder
  // later gives back exactly this value.
  if (path.back() == kSeparator) return result.append(folder).append(1, kSeparator);
  return result.append(1, kSeparator).append(folder);
}

std::wstring withoutFolder(std::wstring_view path, std::wstring_view folder, SameName same) {
  std::wstring result;
  bool first = true;
  for (std::wstring_view entry : entries(path)) {
    if (namesFolder(entry, folder, same)) continue;
    if (!first) result += kSeparator;
    result += entry;
    first = false;
  }
  return result;
}

}  // namespace pathedit
