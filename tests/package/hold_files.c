/* hold_files SHARE FILE...: opens each FILE for reading, as an editor, a virus
 * scanner or the search indexer does, and holds it until standard input ends.
 * SHARE is what the handles let others do: "read" or "read-write" (never
 * delete or rename). Prints "held" once every file is open; exit status 1
 * when one cannot be opened. */
#include <stdio.h>
#include <string.h>
#include <windows.h>

int wmain(int argc, wchar_t **argv) {
  if (argc < 3) {
    fputs("usage: hold_files read|read-write FILE...\n", stderr);
    return 2;
  }
  DWORD share = FILE_SHARE_READ;
  if (wcscmp(argv[1], L"read-write") == 0) share |= FILE_SHARE_WRITE;
  for (int i = 2; i < argc; ++i) {
    HANDLE file = CreateFileW(argv[i], GENERIC_READ, share, NULL, OPEN_EXISTING, 0, NULL);
    if (file == INVALID_HANDLE_VALUE) {
      fprintf(stderr, "hold_files: cannot open %ls (error %lu)\n", argv[i], GetLastError());
      return 1;
    }
  }
  puts("held");
  fflush(stdout);
  char buf[64];
  DWORD n;
  while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buf, sizeof buf, &n, NULL) && n > 0) {
  }
  return 0;
}
