// pathedit: adds korro's folder to the user's PATH or removes it, for the
// installer. makensis's strings stop at 1,024 characters and would cut a
// longer PATH, so the value never passes through NSIS: it is read here at any
// length, changed in memory and written back once, with its registry type.
// On any failure nothing is written.
//
//   pathedit add|remove|check FOLDER
//
// add and remove print "changed" or "unchanged" on standard output, so that
// the installer knows whether the entry is its own to remove later. remove
// takes away only entries that name FOLDER as written: for a folder that
// cannot be an entry (see check) there is none, and PATH stays as it is.
// check changes nothing: it says whether FOLDER can be a PATH entry.
//
// Exit status 0 when PATH is as asked (also when it already was) or the folder
// passes the check, 1 when PATH could not be changed (the reason on standard
// error, which the installer shows), 2 on a wrong command line or a folder
// that cannot be an entry.
#include <windows.h>

#include <cstring>
#include <optional>
#include <string>
#include <variant>

#include "path_entries.hpp"

namespace {

constexpr wchar_t kValueName[] = L"Path";

struct Failure {
  std::wstring text;
};

template <class T>
using Outcome = std::variant<T, Failure>;

// The value as stored: its type, its text, and whether the data ends in a NUL
// (written back the same way, so that an unchanged entry list keeps its bytes).
struct PathValue {
  DWORD type = REG_EXPAND_SZ;
  std::wstring text;
  bool terminated = true;
};

std::wstring systemText(LSTATUS code) {
  wchar_t buf[512];
  DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           static_cast<DWORD>(code), 0, buf, sizeof buf / sizeof buf[0], nullptr);
  while (n > 0 && (buf[n - 1] == L'\n' || buf[n - 1] == L'\r' || buf[n - 1] == L' ')) --n;
  std::wstring number = L"error " + std::to_wstring(code);
  return n == 0 ? number : std::wstring(buf, n) + L" (" + number + L")";
}

Failure systemFailure(const wchar_t* what, LSTATUS code) {
  return Failure{std::wstring(what) + L": " + systemText(code)};
}

// The bytes of KEY's Path value, or nothing when there is none. The value may
// grow between the size query and the read, hence the loop.
Outcome<std::optional<std::string>> readData(HKEY key, DWORD& type) {
  std::string data;
  DWORD bytes = 0;
  LSTATUS status = RegQueryValueExW(key, kValueName, nullptr, &type, nullptr, &bytes);
  if (status == ERROR_FILE_NOT_FOUND) return std::nullopt;
  while (status == ERROR_SUCCESS || status == ERROR_MORE_DATA) {
    data.resize(bytes);
    status = RegQueryValueExW(key, kValueName, nullptr, &type, reinterpret_cast<BYTE*>(data.data()),
                              &bytes);
    if (status == ERROR_SUCCESS) {
      data.resize(bytes);
      return data;
    }
  }
  return systemFailure(L"reading the value failed", status);
}

Outcome<PathValue> readPath(HKEY key) {
  PathValue value;
  Outcome<std::optional<std::string>> read = readData(key, value.type);
  if (auto* failure = std::get_if<Failure>(&read)) return *failure;
  const std::optional<std::string>& data = std::get<0>(read);
  if (!data) return PathValue{};
  if (value.type != REG_SZ && value.type != REG_EXPAND_SZ) {
    return Failure{L"the value is not text (registry type " + std::to_wstring(value.type) + L")"};
  }
  if (data->size() % sizeof(wchar_t) != 0) return Failure{L"the value's length is odd"};
  value.text.resize(data->size() / sizeof(wchar_t));
  std::memcpy(value.text.data(), data->data(), data->size());
  value.terminated = !value.text.empty() && value.text.back() == L'\0';
  if (value.terminated) value.text.pop_back();
  if (value.text.find(L'\0') != std::wstring::npos) {
    return Failure{L"the value holds a NUL character before its end"};
  }
  return value;
}

// Writes VALUE back; an empty PATH is removed rather than left behind empty.
std::optional<Failure> writePath(HKEY key, const PathValue& value) {
  LSTATUS status;
  if (value.text.empty()) {
    status = RegDeleteValueW(key, kValueName);
    if (status == ERROR_SUCCESS) return std::nullopt;
    return systemFailure(L"removing the empty value failed", status);
  }
  std::wstring data = value.text;
  if (value.terminated) data.push_back(L'\0');
  status =
      RegSetValueExW(key, kValueName, 0, value.type, reinterpret_cast<const BYTE*>(data.data()),
                     static_cast<DWORD>(data.size() * sizeof(wchar_t)));
  if (status == ERROR_SUCCESS) return std::nullopt;
  return systemFailure(L"writing the value failed", status);
}

// Tells running programs (Explorer above all) that the environment changed,
// so that consoles started from now on see the new PATH. Programs that do not
// answer within seconds are skipped: the value is written either way.
void announceChange() {
  DWORD_PTR result = 0;
  SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"Environment"),
                      SMTO_ABORTIFHUNG, 5000, &result);
}

// Whether PATH changed, or why it could not be.
Outcome<bool> editPath(bool add, const std::wstring& folder) {
  HKEY key = nullptr;
  LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, L"Environment", 0, nullptr, 0,
                                   KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key, nullptr);
  if (status != ERROR_SUCCESS) return systemFailure(L"opening HKCU\\Environment failed", status);
  Outcome<PathValue> read = readPath(key);
  Outcome<bool> result = false;
  if (auto* readFailure = std::get_if<Failure>(&read)) {
    result = *readFailure;
  } else {
    PathValue value = std::get<PathValue>(std::move(read));
    std::wstring edited = add ? pathedit::withFolder(value.text, folder)
                              : pathedit::withoutFolder(value.text, folder);
    if (edited != value.text) {
      value.text = std::move(edited);
      if (std::optional<Failure> failure = writePath(key, value)) {
        result = *failure;
      } else {
        announceChange();
        result = true;
      }
    }
  }
  RegCloseKey(key);
  return result;
}

// Standard error may be a console, a pipe (the installer's) or a file: UTF-8
// bytes serve all three.
void print(DWORD stream, const std::wstring& text) {
  std::wstring line = text + L"\r\n";
  int bytes = WideCharToMultiByte(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), nullptr,
                                  0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), utf8.data(), bytes,
                      nullptr, nullptr);
  DWORD written = 0;
  WriteFile(GetStdHandle(stream), utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
}

void printError(const std::wstring& text) {
  print(STD_ERROR_HANDLE, L"pathedit: " + text);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::wstring action = argc == 3 ? argv[1] : L"";
  if (action != L"add" && action != L"remove" && action != L"check") {
    printError(L"usage: pathedit add|remove|check FOLDER");
    return 2;
  }
  std::wstring folder = argv[2];
  if (action != L"remove") {
    if (auto problem = pathedit::folderProblem(folder)) {
      printError(std::wstring(problem->begin(), problem->end()));
      return 2;
    }
    if (action == L"check") return 0;
  }
  Outcome<bool> edited = editPath(action == L"add", folder);
  if (const bool* changed = std::get_if<bool>(&edited)) {
    print(STD_OUTPUT_HANDLE, *changed ? L"changed" : L"unchanged");
    return 0;
  }
  printError(L"PATH (HKCU\\Environment\\Path) is unchanged: " + std::get<Failure>(edited).text);
  return 1;
}
