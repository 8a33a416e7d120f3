// The floor of a completion request: a static program that knows its answer
// and prints it. The answer comes whole from $FLOOR_ANSWER (candidate lines and
// the directive line), followed by a line feed, as korro's would.
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static int writeAll(const char* p, size_t n) {
  while (n > 0) {
    ssize_t done = write(1, p, n);
    if (done <= 0) return 0;
    p += done;
    n -= (size_t)done;
  }
  return 1;
}

int main(void) {
  const char* answer = getenv("FLOOR_ANSWER");
  if (!answer) return 1;
  return writeAll(answer, strlen(answer)) && writeAll("\n", 1) ? 0 : 1;
}
