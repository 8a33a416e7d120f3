/* Built as explorer.exe: starts the command line it was given (after its own
 * name) as a child, waits for it and exits with its status. Lets tests start a
 * program whose parent has the desktop shell's image name. */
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

int wmain(void) {
  wchar_t* rest = afterProgramName(GetCommandLineW());
  STARTUPINFOW si;
  PROCESS_INFORMATION pi;
  ZeroMemory(&si, sizeof si);
  si.cb = sizeof si;
  if (!CreateProcessW(NULL, rest, NULL, NULL, TRUE, 0, NULL, NULL, &si, &pi)) {
    fwprintf(stderr, L"explorer stand-in: CreateProcessW failed: %lu\n", GetLastError());
    return 120;
  }
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  return (int)code;
}
