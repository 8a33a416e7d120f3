#include "base/desktop.hpp"

#include <windows.h>
// windows.h first: tlhelp32.h relies on its types.
#include <tlhelp32.h>

#include <cwchar>
#include <optional>

namespace base {
namespace {

class Snapshot {
 public:
  Snapshot() : h_(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0)) {}
  Snapshot(const Snapshot&) = delete;
  Snapshot& operator=(const Snapshot&) = delete;
  ~Snapshot() {
    if (valid()) CloseHandle(h_);
  }
  bool valid() const { return h_ != INVALID_HANDLE_VALUE; }

  // The entry of process `pid`, walking from the first entry.
  std::optional<PROCESSENTRY32W> find(DWORD pid) const {
    if (!valid()) return std::nullopt;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL ok = Process32FirstW(h_, &entry); ok; ok = Process32NextW(h_, &entry)) {
      if (entry.th32ProcessID == pid) return entry;
    }
    return std::nullopt;
  }

 private:
  HANDLE h_;
};

}  // namespace

bool launchedFromDesktop() {
  std::optional<PROCESSENTRY32W> self = Snapshot().find(GetCurrentProcessId());
  if (!self) return false;
  std::optional<PROCESSENTRY32W> parent = Snapshot().find(self->th32ParentProcessID);
  if (!parent) return false;
  // The bare image name, case as the system reports it.
  return std::wcscmp(parent->szExeFile, L"explorer.exe") == 0;
}

}  // namespace base
