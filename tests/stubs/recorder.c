/* Stand-in for ssh or git in tests. Appends its arguments (without the program
 * name) to $RECORD_FILE, each followed by a NUL byte, then a line feed per run,
 * and exits with $STUB_EXIT (default 0). Prints $STUB_STDOUT when set. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv) {
  const char* path = getenv("RECORD_FILE");
  if (path && *path) {
    FILE* f = fopen(path, "ab");
    if (f) {
      for (int i = 1; i < argc; i++) fwrite(argv[i], 1, strlen(argv[i]) + 1, f);
      fputc('\n', f);
      fclose(f);
    }
  }
  const char* text = getenv("STUB_STDOUT");
  if (text) fputs(text, stdout);
  const char* code = getenv("STUB_EXIT");
  return code ? atoi(code) : 0;
}
