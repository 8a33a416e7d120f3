// pathedit: adds korro's folder to the user's PATH or removes it, for the
// installer. makensis's strings stop at 1,024 characters and would cut a
// longer PATH, so the value never passes through NSIS: it is read here at any
// length, changed in memory and written back once, with its registry type.
// On any failure nothing is written.
//
//   pathedit add|remove|remove-keep-empty|check FOLDER
//   pathedit resolve FOLDER FILE
//   pathedit same FOLDER OTHER
//   pathedit ours FILE
//
// add and remove print "changed" or "unchanged" on standard output, so that
// the installer knows whether the entry is its own to remove later; add prints
// "changed (was empty)" when the value was there, empty. remove takes away only
// entries that name FOLDER as written: for a folder that cannot be an entry
// (see check) there is none, and PATH stays as it is. A value left empty is
// removed (an install created it), or with remove-keep-empty kept, empty (it
// was there, empty, before the install).
// check changes nothing: it says whether FOLDER can be a PATH entry and korro's
// folder (not a file, either). resolve writes FOLDER as the file system names
// it into FILE, as UTF-16 (the installer reads its programs' output in the
// ANSI code page, which may lack the name's letters): the final path of the
// deepest part that exists (through links, in the case on disk), then the rest
// as written. same says whether two names are one
// folder, by the file system's ID of it, whatever the spelling. ours says
// whether FILE is one of korro's setup programs (an uninstaller left behind),
// by its version resource.
//
// Exit status 0 when PATH is as asked (also when it already was), the folder
// passes the check, was resolved or is the same; 1 when PATH could not be
// changed (the reason on standard error, which the installer shows), the
// folders differ or the file is not korro's; 2 on a wrong command line or a
// folder that cannot be an entry.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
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
  bool present = false;
};

enum class Edit { kAdd, kRemove, kRemoveKeepEmpty };
enum class Change { kUnchanged, kChanged, kFilledEmpty };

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
  value.present = true;
  return value;
}

// Writes VALUE back; an empty PATH is removed rather than left behind empty,
// unless KEEP_EMPTY.
std::optional<Failure> writePath(HKEY key, const PathValue& value, bool keepEmpty) {
  LSTATUS status;
  if (value.text.empty() && !keepEmpty) {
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

// Names compared as the file system compares them: every letter without
// regard to case, not only ASCII ones.
bool sameName(std::wstring_view a, std::wstring_view b) {
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// How PATH changed, or why it could not be.
Outcome<Change> editPath(Edit edit, const std::wstring& folder) {
  HKEY key = nullptr;
  LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, L"Environment", 0, nullptr, 0,
                                   KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key, nullptr);
  if (status != ERROR_SUCCESS) return systemFailure(L"opening HKCU\\Environment failed", status);
  Outcome<PathValue> read = readPath(key);
  Outcome<Change> result = Change::kUnchanged;
  if (auto* readFailure = std::get_if<Failure>(&read)) {
    result = *readFailure;
  } else {
    PathValue value = std::get<PathValue>(std::move(read));
    bool wasEmpty = value.present && value.text.empty();
    std::wstring edited = edit == Edit::kAdd
                              ? pathedit::withFolder(value.text, folder, sameName)
                              : pathedit::withoutFolder(value.text, folder, sameName);
    if (edited != value.text) {
      value.text = std::move(edited);
      if (auto failure = writePath(key, value, edit == Edit::kRemoveKeepEmpty)) {
        result = *failure;
      } else {
        announceChange();
        result = wasEmpty ? Change::kFilledEmpty : Change::kChanged;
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

// A handle on the existing folder or file NAME (folders need the backup
// flag), or INVALID_HANDLE_VALUE. It asks for no access, so that a file held
// open by another program opens too.
HANDLE openExisting(const std::wstring& name) {
  return CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

std::optional<std::wstring> finalPath(HANDLE handle) {
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetFinalPathNameByHandleW(handle, name.data(), static_cast<DWORD>(name.size()),
                                        FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0) return std::nullopt;
    if (n < name.size()) {
      name.resize(n);
      break;
    }
    name.resize(n);
  }
  constexpr std::wstring_view kLongPrefix = LR"(\\?\)";
  constexpr std::wstring_view kUncPrefix = LR"(\\?\UNC\)";
  if (name.starts_with(kUncPrefix)) return LR"(\\)" + name.substr(kUncPrefix.size());
  if (name.starts_with(kLongPrefix)) return name.substr(kLongPrefix.size());
  return name;
}

// FOLDER as the file system names it (see resolve above).
std::wstring resolved(const std::wstring& folder) {
  std::wstring head = folder;
  while (!head.empty() && head.back() == L'\\') head.pop_back();
  std::wstring tail;
  for (;;) {
    HANDLE handle = openExisting(head);
    if (handle != INVALID_HANDLE_VALUE) {
      std::optional<std::wstring> name = finalPath(handle);
      CloseHandle(handle);
      if (!name) return folder;
      while (!name->empty() && name->back() == L'\\') name->pop_back();
      return *name + tail;
    }
    size_t cut = head.find_last_of(L'\\');
    if (cut == std::wstring::npos || cut < 3) return folder;
    tail.insert(0, head.substr(cut));
    head.resize(cut);
  }
}

// Writes TEXT into the new FILE as UTF-16LE, no BOM, no line end.
bool writeText(const wchar_t* file, const std::wstring& text) {
  HANDLE handle =
      CreateFileW(file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  DWORD bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
  DWORD written = 0;
  bool ok = WriteFile(handle, text.data(), bytes, &written, nullptr) && written == bytes;
  return CloseHandle(handle) && ok;
}

// The volume and file ID of the existing NAME, as one number pair.
std::optional<std::pair<DWORD, ULONGLONG>> fileId(const std::wstring& name) {
  HANDLE handle = openExisting(name);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info;
  BOOL ok = GetFileInformationByHandle(handle, &info);
  CloseHandle(handle);
  if (!ok) return std::nullopt;
  return std::pair{info.dwVolumeSerialNumber,
                   (ULONGLONG{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

bool sameFolder(const std::wstring& a, const std::wstring& b) {
  std::optional<std::pair<DWORD, ULONGLONG>> idA = fileId(a);
  return idA && idA == fileId(b);
}

// Whether FILE's version resource names korro as its product.
bool isOurs(const std::wstring& file) {
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
  std::string data(size, '\0');
  if (size == 0 || !GetFileVersionInfoW(file.c_str(), 0, size, data.data())) return false;
  struct Translation {
    WORD language;
    WORD codePage;
  }* translation = nullptr;
  UINT bytes = 0;
  if (!VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation",
                      reinterpret_cast<void**>(&translation), &bytes) ||
      bytes < sizeof *translation) {
    return false;
  }
  wchar_t key[64];
  swprintf(key, sizeof key / sizeof key[0], L"\\StringFileInfo\\%04x%04x\\ProductName",
           translation->language, translation->codePage);
  wchar_t* product = nullptr;
  return VerQueryValueW(data.data(), key, reinterpret_cast<void**>(&product), &bytes) &&
         std::wstring_view(product) == L"korro";
}

std::optional<std::wstring> checkProblem(const std::wstring& folder) {
  if (auto problem = pathedit::folderProblem(folder)) {
    return std::wstring(problem->begin(), problem->end());
  }
  DWORD attributes = GetFileAttributesW(folder.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return L"it is a file, not a folder";
  }
  return std::nullopt;
}

// add or remove FOLDER; see the top of this file.
int editVerb(Edit edit, const std::wstring& folder) {
  if (edit == Edit::kAdd) {
    if (std::optional<std::wstring> problem = checkProblem(folder)) {
      printError(*problem);
      return 2;
    }
  }
  Outcome<Change> edited = editPath(edit, folder);
  if (const Change* change = std::get_if<Change>(&edited)) {
    print(STD_OUTPUT_HANDLE, *change == Change::kUnchanged ? L"unchanged"
                             : *change == Change::kChanged ? L"changed"
                                                           : L"changed (was empty)");
    return 0;
  }
  printError(L"PATH (HKCU\\Environment\\Path) is unchanged: " + std::get<Failure>(edited).text);
  return 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::wstring action = argc >= 3 ? argv[1] : L"";
  if (argc == 4 && action == L"same") return sameFolder(argv[2], argv[3]) ? 0 : 1;
  if (argc == 4 && action == L"resolve") return writeText(argv[3], resolved(argv[2])) ? 0 : 1;
  if (argc == 3) {
    std::wstring name = argv[2];
    if (action == L"add") return editVerb(Edit::kAdd, name);
    if (action == L"remove") return editVerb(Edit::kRemove, name);
    if (action == L"remove-keep-empty") return editVerb(Edit::kRemoveKeepEmpty, name);
    if (action == L"ours") return isOurs(name) ? 0 : 1;
    if (action == L"check") {
      std::optional<std::wstring> problem = checkProblem(name);
      if (problem) printError(*problem);
      return problem ? 2 : 0;
    }
  }
  printError(
      L"usage: pathedit add|remove|remove-keep-empty|check FOLDER, pathedit resolve FOLDER FILE, "
      L"pathedit same FOLDER OTHER or "
      L"pathedit ours FILE");
  return 2;
}
