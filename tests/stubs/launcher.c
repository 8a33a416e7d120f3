/* Built as explorer.exe: starts the command line it was given (after its own
 * name) as a child, waits for it and exits with its status. Lets tests start a
 * program whose parent has the desktop shell's image name. With $LAUNCH_IN_JOB
 * set, the child runs inside a job, as under a service or a CI agent. */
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

int wmain(void) {
  wchar_t* rest = afterProgramName(GetCommandLineW());
  STARTUPINFOW si;
  PROCESS_INFORMATION pi;
  ZeroMemory(&si, sizeof si);
  si.cb = sizeof si;
  HANDLE job = startJob();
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
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  return (int)code;
}
