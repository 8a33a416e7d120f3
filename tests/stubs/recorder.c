/* Stand-in for ssh or git in tests. Appends its arguments (without the program
 * name) to $RECORD_FILE, each followed by a NUL byte, then a line feed per run,
 * and exits with $STUB_EXIT (default 0). Prints $STUB_STDOUT and $STUB_STDERR
 * when set, $STUB_REPEAT times (default 1), to flood a reader in tests.
 * With $STUB_SLEEP_MS it then sleeps that long and records one more run, with
 * the single argument "slept": a record without it shows the stand-in was ended
 * while it slept.
 * On Windows a console Ctrl-C or Ctrl-Break is recorded as a run with the
 * single argument "ctrl-c" or "ctrl-break" and otherwise ignored, so that the
 * stand-in still finishes its run.
 * On Windows it reads its arguments and environment as UTF-16 and records and
 * prints UTF-8, without line-end translation, like the POSIX build. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

/* UTF-8 copy of a wide string; never freed, the program is short-lived. */
static char* utf8(const wchar_t* w) {
  int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, NULL, 0, NULL, NULL);
  char* s = malloc(n > 0 ? (size_t)n : 1);
  if (n <= 0 || !WideCharToMultiByte(CP_UTF8, 0, w, -1, s, n, NULL, NULL)) s[0] = '\0';
  return s;
}

static FILE* openRecord(void) {
  const wchar_t* path = _wgetenv(L"RECORD_FILE");
  return path && *path ? _wfopen(path, L"ab") : NULL;
}

static const char* envText(const wchar_t* name) {
  const wchar_t* value = _wgetenv(name);
  return value ? utf8(value) : NULL;
}

static void sleepMs(unsigned long ms) {
  Sleep(ms);
}

#define ARG(i) utf8(argv[i])
#define ENV(name) envText(L##name)
#define MAIN int wmain(int argc, wchar_t** argv)
#else
#include <time.h>

static void sleepMs(unsigned long ms) {
  struct timespec t = {(time_t)(ms / 1000), (long)(ms % 1000) * 1000000L};
  while (nanosleep(&t, &t) != 0) {
  }
}

static FILE* openRecord(void) {
  const char* path = getenv("RECORD_FILE");
  return path && *path ? fopen(path, "ab") : NULL;
}

#define ARG(i) argv[i]
#define ENV(name) getenv(name)
#define MAIN int main(int argc, char** argv)
#endif

/* Appends a run with the single argument `word`. */
static void recordWord(const char* word) {
  FILE* f = openRecord();
  if (f) {
    fwrite(word, 1, strlen(word) + 1, f);
    fputc('\n', f);
    fclose(f);
  }
}

#ifdef _WIN32
static BOOL WINAPI recordInterrupt(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  recordWord(event == CTRL_C_EVENT ? "ctrl-c" : "ctrl-break");
  return TRUE;
}
#endif

MAIN {
#ifdef _WIN32
  /* Before the record shows the start, which is when a test may send one. */
  SetConsoleCtrlHandler(recordInterrupt, TRUE);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#endif
  FILE* f = openRecord();
  if (f) {
    for (int i = 1; i < argc; i++) {
      const char* arg = ARG(i);
      fwrite(arg, 1, strlen(arg) + 1, f);
    }
    fputc('\n', f);
    fclose(f);
  }
  const char* out = ENV("STUB_STDOUT");
  const char* err = ENV("STUB_STDERR");
  const char* repeat = ENV("STUB_REPEAT");
  for (unsigned long n = repeat ? strtoul(repeat, NULL, 10) : 1; n > 0; n--) {
    if (out) fputs(out, stdout);
    if (err) fputs(err, stderr);
  }
  fflush(stdout);
  const char* nap = ENV("STUB_SLEEP_MS");
  if (nap) {
    sleepMs(strtoul(nap, NULL, 10));
    recordWord("slept");
  }
  /* Windows exit codes are 32 bits wide: 65536 must stay 65536. */
  const char* code = ENV("STUB_EXIT");
  return code ? (int)strtoul(code, NULL, 0) : 0;
}
