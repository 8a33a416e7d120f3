/* Stand-in for ssh or git in tests. Appends its arguments (without the program
 * name) to $RECORD_FILE, each followed by a NUL byte, then a line feed per run,
 * and exits with $STUB_EXIT (default 0). What it prints, in this order:
 * - $STUB_CLOSE ("stdout" or "stderr") closes that stream, and nothing is
 *   printed to it; $STUB_DELAY_MS then waits that long, so that a reader sees
 *   one stream end well before the other;
 * - with $STUB_ECHO_INPUT set, its standard input, to standard output;
 * - the bytes of the files named by $STUB_STDOUT_FILE and $STUB_STDERR_FILE,
 *   for output that no variable can hold (NUL bytes, any length);
 * - $STUB_STDOUT and $STUB_STDERR, $STUB_REPEAT times (default 1), to flood a
 *   reader in tests.
 * With $STUB_SLEEP_MS it sleeps that long after printing and records one more
 * run, with the single argument "slept": a record without it shows the
 * stand-in was ended while it slept.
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

/* The file named by the variable `name`, opened with `mode`; NULL when unset. */
static FILE* openNamed(const wchar_t* name, const wchar_t* mode) {
  const wchar_t* path = _wgetenv(name);
  return path && *path ? _wfopen(path, mode) : NULL;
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
#define OPEN_NAMED(name, mode) openNamed(L##name, L##mode)
#define MAIN int wmain(int argc, wchar_t** argv)
#else
#include <time.h>

static void sleepMs(unsigned long ms) {
  struct timespec t = {(time_t)(ms / 1000), (long)(ms % 1000) * 1000000L};
  while (nanosleep(&t, &t) != 0) {
  }
}

static FILE* openNamed(const char* name, const char* mode) {
  const char* path = getenv(name);
  return path && *path ? fopen(path, mode) : NULL;
}

#define ARG(i) argv[i]
#define ENV(name) getenv(name)
#define OPEN_NAMED(name, mode) openNamed(name, mode)
#define MAIN int main(int argc, char** argv)
#endif

static FILE* openRecord(void) {
  return OPEN_NAMED("RECORD_FILE", "ab");
}

/* Copies `from` (when open) to `to`, and closes it. */
static void copyOut(FILE* from, FILE* to) {
  if (!from) return;
  char buf[65536];
  for (size_t n; (n = fread(buf, 1, sizeof buf, from)) > 0;) fwrite(buf, 1, n, to);
  fclose(from);
}

/* Whether $STUB_CLOSE names `stream`. */
static int closing(const char* stream) {
  const char* closed = ENV("STUB_CLOSE");
  return closed && strcmp(closed, stream) == 0;
}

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
  FILE* out = closing("stdout") ? NULL : stdout;
  FILE* err = closing("stderr") ? NULL : stderr;
  if (!out) fclose(stdout);
  if (!err) fclose(stderr);
  const char* delay = ENV("STUB_DELAY_MS");
  if (delay) sleepMs(strtoul(delay, NULL, 10));
  if (out && ENV("STUB_ECHO_INPUT")) {
#ifdef _WIN32
    _setmode(_fileno(stdin), _O_BINARY);
#endif
    copyOut(stdin, out);
  }
  if (out) copyOut(OPEN_NAMED("STUB_STDOUT_FILE", "rb"), out);
  if (err) copyOut(OPEN_NAMED("STUB_STDERR_FILE", "rb"), err);
  const char* outText = ENV("STUB_STDOUT");
  const char* errText = ENV("STUB_STDERR");
  const char* repeat = ENV("STUB_REPEAT");
  for (unsigned long n = repeat ? strtoul(repeat, NULL, 10) : 1; n > 0; n--) {
    if (out && outText) fputs(outText, out);
    if (err && errText) fputs(errText, err);
  }
  if (out) fflush(out);
  const char* nap = ENV("STUB_SLEEP_MS");
  if (nap) {
    sleepMs(strtoul(nap, NULL, 10));
    recordWord("slept");
  }
  /* Windows exit codes are 32 bits wide: 65536 must stay 65536. */
  const char* code = ENV("STUB_EXIT");
  return code ? (int)strtoul(code, NULL, 0) : 0;
}
