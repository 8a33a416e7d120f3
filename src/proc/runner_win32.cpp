// Child processes on Windows: korro's own program lookup, a command line built
// by the C runtime convention, CreateProcessW with the resolved path. While a
// child runs, Ctrl-C and Ctrl-Break are the child's to act on.
#include "proc/runner_win32.hpp"

#include <windows.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/env.hpp"
#include "base/error_text_win32.hpp"
#include "base/text.hpp"
#include "base/wide.hpp"
#include "proc/head_tail.hpp"
#include "proc/runner.hpp"
#include "proc/win_cmdline.hpp"
#include "proc/win_lookup.hpp"

namespace proc {
namespace {

class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE h) : h_(h) {}
  Handle(Handle&& other) noexcept : h_(std::exchange(other.h_, nullptr)) {}
  Handle& operator=(Handle&& other) noexcept {
    reset(std::exchange(other.h_, nullptr));
    return *this;
  }
  ~Handle() { reset(); }
  HANDLE get() const { return h_; }
  void reset(HANDLE h = nullptr) {
    if (h_ && h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
    h_ = h;
  }

 private:
  HANDLE h_ = nullptr;
};

struct FileId {
  DWORD volume;
  DWORD high;
  DWORD low;
  bool operator==(const FileId&) const = default;
};

std::optional<FileId> fileId(const std::string& path) {
  Handle h(CreateFileW(base::toWide(path).c_str(), 0,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (h.get() == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h.get(), &info)) return std::nullopt;
  return FileId{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
}

class SystemFileSystem : public win::FileSystem {
 public:
  bool isFile(const std::string& path) const override {
    DWORD attributes = GetFileAttributesW(base::toWide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
  }
  bool sameFile(const std::string& a, const std::string& b) const override {
    std::optional<FileId> idA = fileId(a);
    return idA && idA == fileId(b);
  }
};

base::Error systemError(const std::string& what, DWORD code) {
  return base::Error(what + ": " + base::winErrorText(code));
}

base::Error startError(const std::string& path, DWORD code) {
  return systemError("fork/exec " + path, code);
}

// What CreateProcessW is given.
struct Launch {
  std::string path;  // the file found, for messages
  std::wstring application;
  std::wstring commandLine;
};

std::wstring systemDirectory() {
  wchar_t buf[MAX_PATH];
  UINT n = GetSystemDirectoryW(buf, MAX_PATH);
  return std::wstring(buf, n < MAX_PATH ? n : 0);
}

// cmd.exe reads a batch file's command line a second time: every argument is
// quoted, and one that would still be read as more than text is refused.
base::Result<Launch> batchLaunch(const std::string& program, const std::string& path,
                                 const std::vector<std::string>& args) {
  if (win::unsafeBatchArgument({path})) {
    return base::Error("exec: " + base::quote(program) + ": " + path +
                       " is a batch file whose path cannot be passed to cmd.exe safely");
  }
  if (auto bad = win::unsafeBatchArgument(args)) {
    return base::Error("exec: " + base::quote(program) + ": " + path +
                       " is a batch file and the argument " + base::quote(*bad) +
                       " cannot be passed to it safely");
  }
  std::wstring line = base::toWide(win::batchCommandLine(path, args));
  // cmd.exe runs nothing at all from a longer line, and still exits with 0.
  if (line.size() > win::kCmdLineLimit) {
    return base::Error("exec: " + base::quote(program) + ": " + path +
                       " is a batch file and its command line would be " +
                       std::to_string(line.size()) + " characters long, more than the " +
                       std::to_string(win::kCmdLineLimit) + " cmd.exe accepts");
  }
  return Launch{path, systemDirectory() + L"\\cmd.exe", std::move(line)};
}

base::Result<Launch> prepare(const std::string& program, const std::vector<std::string>& args) {
  static const SystemFileSystem fs;
  base::Result<std::string> found = win::findProgram(program, base::environment(), fs);
  if (!found) return found.error();
  const std::string& path = found.value();
  // A command line is a C string: an argument holding NUL cannot be passed.
  for (const std::string& arg : args) {
    if (arg.find('\0') != std::string::npos) return startError(path, ERROR_INVALID_PARAMETER);
  }
  if (win::isBatchFile(path)) return batchLaunch(program, path, args);
  return Launch{path, base::toWide(path), base::toWide(win::commandLine(program, args))};
}

struct StdHandles {
  HANDLE in;
  HANDLE out;
  HANDLE err;
};

// A job that ends all its processes when its last handle is closed. Only this
// program holds a handle, so however it ends, killed included, the child and
// anything the child started end with it. Empty when the system refuses one.
Handle killOnCloseJob() {
  Handle job(CreateJobObjectW(nullptr, nullptr));
  if (!job.get()) return Handle();
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits,
                               sizeof limits)) {
    return Handle();
  }
  return job;
}

// A started child and the job that holds it (empty when it runs without one).
struct Child {
  Handle process;
  Handle job;
};

// The child starts suspended so that it joins the job before it can start
// anything of its own. When it cannot join (this program already runs in a job
// that allows no nested one, as before Windows 8), it runs without the job:
// ssh must run even where it cannot be tied to this program's lifetime.
// Returns the error code of a failed resume, 0 on success.
DWORD joinJobAndResume(Child& child, HANDLE thread) {
  child.job = killOnCloseJob();
  if (child.job.get() && !AssignProcessToJobObject(child.job.get(), child.process.get())) {
    child.job.reset();
  }
  if (ResumeThread(thread) != static_cast<DWORD>(-1)) return 0;
  DWORD code = GetLastError();
  TerminateProcess(child.process.get(), 1);
  return code;
}

// The three handles are inherited; everything else this program opens is not.
base::Result<Child> start(const Launch& launch, const StdHandles& handles) {
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = handles.in;
  si.hStdOutput = handles.out;
  si.hStdError = handles.err;
  PROCESS_INFORMATION pi{};
  std::wstring commandLine = launch.commandLine;  // CreateProcessW may write to it
  if (!CreateProcessW(launch.application.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                      CREATE_SUSPENDED, nullptr, nullptr, &si, &pi)) {
    return startError(launch.path, GetLastError());
  }
  Handle thread(pi.hThread);
  Child child{Handle(pi.hProcess), Handle()};
  if (DWORD code = joinJobAndResume(child, thread.get())) return startError(launch.path, code);
  return child;
}

// Waits for the child, then closes its job, which ends whatever the child
// left running: nothing it started outlives the run. After a failed wait that
// includes the child itself, so that the pipe readers see the end.
base::Status waitExit(Child& child) {
  base::Status status = win::waitForExit(child.process.get());
  child.job.reset();
  return status;
}

// How many runs have win::ignoreInterrupt installed.
std::atomic<int> interruptGuards{0};

// Installs win::ignoreInterrupt for its lifetime. The system keeps one entry
// per installation, so runs at the same time each add and remove their own.
// When the system refuses, the child still runs, only without it.
class InterruptGuard {
 public:
  InterruptGuard() : installed_(SetConsoleCtrlHandler(win::ignoreInterrupt, TRUE)) {
    if (installed_) ++interruptGuards;
  }
  ~InterruptGuard() {
    if (!installed_) return;
    SetConsoleCtrlHandler(win::ignoreInterrupt, FALSE);
    --interruptGuards;
  }
  InterruptGuard(const InterruptGuard&) = delete;
  InterruptGuard& operator=(const InterruptGuard&) = delete;

 private:
  bool installed_;
};

// An inheritable copy of a standard handle; a missing one stays missing.
Handle inheritableCopy(DWORD which) {
  HANDLE original = GetStdHandle(which);
  HANDLE copy = nullptr;
  if (original && original != INVALID_HANDLE_VALUE &&
      DuplicateHandle(GetCurrentProcess(), original, GetCurrentProcess(), &copy, 0, TRUE,
                      DUPLICATE_SAME_ACCESS)) {
    return Handle(copy);
  }
  return Handle();
}

SECURITY_ATTRIBUTES inheritable() {
  SECURITY_ATTRIBUTES sa{};
  sa.nLength = sizeof sa;
  sa.bInheritHandle = TRUE;
  return sa;
}

// A pipe whose write end the child inherits and whose read end stays here.
struct Pipe {
  Handle read;
  Handle write;
};

base::Status openPipe(Pipe& pipe) {
  SECURITY_ATTRIBUTES sa = inheritable();
  HANDLE r = nullptr;
  HANDLE w = nullptr;
  if (!CreatePipe(&r, &w, &sa, 0)) return systemError("pipe", GetLastError());
  pipe.read.reset(r);
  pipe.write.reset(w);
  if (!SetHandleInformation(r, HANDLE_FLAG_INHERIT, 0)) return systemError("pipe", GetLastError());
  return std::nullopt;
}

// Reads `from` to its end (a broken pipe), handing each piece to `sink`, then
// closes it: a reader that gave up must not leave the child blocked on a full pipe.
template <class Sink>
base::Status drain(Handle& from, Sink sink) {
  char buf[65536];
  base::Status failure;
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(from.get(), buf, sizeof buf, &n, nullptr)) {
      DWORD code = GetLastError();
      if (code != ERROR_BROKEN_PIPE) failure = systemError("read", code);
      break;
    }
    if (n == 0) break;
    sink(std::string_view(buf, n));
  }
  from.reset();
  return failure;
}

// The console's modes before an attached run, where the standard handles are
// a console. A child that exits has put back what it changed (ssh's raw
// input, its terminal sequences); one that was ended by Ctrl-C or crashed
// leaves its own, and this program puts them back before it writes anything.
class ConsoleModes {
 public:
  ConsoleModes() : in_(saved(STD_INPUT_HANDLE)), out_(saved(STD_OUTPUT_HANDLE)) {}
  void restore() const {
    for (const Saved& s : {in_, out_}) {
      if (s.valid) SetConsoleMode(s.handle, s.mode);
    }
  }

 private:
  struct Saved {
    HANDLE handle;
    DWORD mode;
    bool valid;
  };
  static Saved saved(DWORD which) {
    Saved s{GetStdHandle(which), 0, false};
    s.valid = s.handle && s.handle != INVALID_HANDLE_VALUE && GetConsoleMode(s.handle, &s.mode);
    return s;
  }
  Saved in_, out_;
};

// Whether an exit code says that the process did not exit by itself: an error
// status of the system (Ctrl-C's STATUS_CONTROL_C_EXIT, an access violation),
// Windows' counterpart of a death by signal.
bool endedAbnormally(DWORD code) {
  return (code & 0xC0000000) == 0xC0000000;
}

class WindowsRunner : public Runner {
 public:
  base::Status runAttached(const std::string& program,
                           const std::vector<std::string>& args) override {
    base::Result<Launch> launch = prepare(program, args);
    if (!launch) return launch.error();
    Handle in = inheritableCopy(STD_INPUT_HANDLE);
    Handle out = inheritableCopy(STD_OUTPUT_HANDLE);
    Handle err = inheritableCopy(STD_ERROR_HANDLE);
    ConsoleModes modes;
    InterruptGuard interrupts;
    base::Result<Child> child = start(launch.value(), {in.get(), out.get(), err.get()});
    if (!child) return child.error();
    Child running = std::move(child).value();
    base::Status status = waitExit(running);
    DWORD code = 0;
    if (GetExitCodeProcess(running.process.get(), &code) && endedAbnormally(code)) {
      modes.restore();
    }
    return status;
  }

  Captured runCaptured(const std::string& program, const std::vector<std::string>& args) override {
    base::Result<Launch> launch = prepare(program, args);
    if (!launch) return failedCapture(launch.error());
    SECURITY_ATTRIBUTES sa = inheritable();
    Handle nul(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                           OPEN_EXISTING, 0, nullptr));
    if (nul.get() == INVALID_HANDLE_VALUE)
      return failedCapture(systemError("open NUL", GetLastError()));
    Pipe out, err;
    if (auto failed = openPipe(out)) return failedCapture(std::move(*failed));
    if (auto failed = openPipe(err)) return failedCapture(std::move(*failed));
    InterruptGuard interrupts;
    base::Result<Child> child =
        start(launch.value(), {nul.get(), out.write.get(), err.write.get()});
    // Only the child may hold the write ends, or the reads never see the end.
    out.write.reset();
    err.write.reset();
    if (!child) return failedCapture(child.error());
    Child running = std::move(child).value();
    return collect(running, out.read, err.read);
  }

 private:
  // Two readers drain the pipes while this thread waits for the child, so a
  // child filling one pipe never blocks on the other.
  static Captured collect(Child& child, Handle& outRead, Handle& errRead) {
    Captured result;
    HeadTailBuffer errKept(kStderrKeep);
    base::Status outFailure, errFailure;
    std::thread outReader(
        [&] { outFailure = drain(outRead, [&](std::string_view d) { result.out.append(d); }); });
    std::thread errReader(
        [&] { errFailure = drain(errRead, [&](std::string_view d) { errKept.append(d); }); });
    result.status = waitExit(child);
    outReader.join();
    errReader.join();
    result.err = errKept.text();
    if (!result.status) result.status = outFailure ? std::move(outFailure) : std::move(errFailure);
    return result;
  }
};

}  // namespace

namespace win {

base::Status waitForExit(HANDLE process) {
  if (WaitForSingleObject(process, INFINITE) == WAIT_FAILED) {
    return systemError("wait", GetLastError());
  }
  DWORD code = 0;
  if (!GetExitCodeProcess(process, &code)) return systemError("wait", GetLastError());
  if (code == 0) return std::nullopt;
  return base::Error(exitStatusText(code));
}

BOOL WINAPI ignoreInterrupt(DWORD event) {
  return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
}

bool interruptsIgnored() {
  return interruptGuards > 0;
}

}  // namespace win

Runner& systemRunner() {
  static WindowsRunner runner;
  return runner;
}

}  // namespace proc
