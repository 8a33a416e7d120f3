/* Built as explorer.exe: starts the command line it was given (after its own
 * name) as a child, waits for it and exits with its status. Lets tests start a
 * program whose parent has the desktop shell's image name. With $LAUNCH_IN_JOB
 * set, the child runs inside a job, as under a service or a CI agent.
 * With $LAUNCH_CTRL_EVENT (0 for Ctrl-C, 1 for Ctrl-Break) the child runs on a
 * console of the launcher's own, and once the file $LAUNCH_CTRL_AFTER is not
 * empty the launcher sends that event to the processes on it, as a key press
 * would. Exit status 122 means the system refused to send it, 123 that the
 * file stayed empty for 30 seconds. */
#include <stdlib.h>
#include <wchar.h>
#include <windows.h>

/* The command line after the first token, which is this program's own name. */
static wchar_t* afterProgramName(wchar_t* line) {
  int quoted = 0;
  for (; *line && (quoted || (*line != L' ' && *line != L'\t')); line++) {
    if (*line == L'"') quoted = !quoted;
  }
  while (*line == L' ' || *line == L'\t') line++;
  return line;
}

/* A job that ends its processes when this launcher ends; NULL when refused. */
static HANDLE startJob(void) {
  if (!_wgetenv(L"LAUNCH_IN_JOB")) return NULL;
  HANDLE job = CreateJobObjectW(NULL, NULL);
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits;
  ZeroMemory(&limits, sizeof limits);
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (job) SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
  return job;
}

static BOOL WINAPI stay(DWORD event) {
  (void)event;
  return TRUE;
}

/* Under wine a program started from Linux without a terminal has a console
 * that takes no events; a new one does. The child keeps the launcher's
 * standard handles all the same. */
static void useNewConsole(STARTUPINFOW* si) {
  si->dwFlags |= STARTF_USESTDHANDLES;
  si->hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si->hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  si->hStdError = GetStdHandle(STD_ERROR_HANDLE);
  FreeConsole();
  AllocConsole();
  SetConsoleCtrlHandler(stay, TRUE);
}

static int waitUntilNotEmpty(const wchar_t* path) {
  for (int i = 0; i < 3000; i++) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (GetFileAttributesExW(path, GetFileExInfoStandard, &data) &&
        (data.nFileSizeLow || data.nFileSizeHigh)) {
      return 1;
    }
    Sleep(10);
  }
  return 0;
}

/* 0 once the event is sent, else the exit status that says why not. */
static int sendEvent(const wchar_t* event) {
  const wchar_t* after = _wgetenv(L"LAUNCH_CTRL_AFTER");
  if (after && !waitUntilNotEmpty(after)) {
    fwprintf(stderr, L"launcher: %ls stayed empty\n", after);
    return 123;
  }
  if (GenerateConsoleCtrlEvent(wcstoul(event, NULL, 10), 0)) return 0;
  fwprintf(stderr, L"launcher: GenerateConsoleCtrlEvent failed: %lu\n", GetLastError());
  return 122;
}

int wmain(void) {
  wchar_t* rest = afterProgramName(GetCommandLineW());
  STARTUPINFOW si;
  PROCESS_INFORMATION pi;
  ZeroMemory(&si, sizeof si);
  si.cb = sizeof si;
  HANDLE job = startJob();
  const wchar_t* event = _wgetenv(L"LAUNCH_CTRL_EVENT");
  if (event) useNewConsole(&si);
  if (!CreateProcessW(NULL, rest, NULL, NULL, TRUE, job ? CREATE_SUSPENDED : 0, NULL, NULL, &si,
                      &pi)) {
    fwprintf(stderr, L"explorer stand-in: CreateProcessW failed: %lu\n", GetLastError());
    return 120;
  }
  if (job) {
    if (!AssignProcessToJobObject(job, pi.hProcess)) {
      fwprintf(stderr, L"explorer stand-in: AssignProcessToJobObject failed: %lu\n",
               GetLastError());
      TerminateProcess(pi.hProcess, 121);
      return 121;
    }
    ResumeThread(pi.hThread);
  }
  int unsent = event ? sendEvent(event) : 0;
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  return unsent ? unsent : (int)code;
}
