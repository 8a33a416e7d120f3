// The floor for commands that only print: one line to standard output.
#include <unistd.h>

int main(void) {
  static const char kLine[] = "korro\n";
  return write(1, kLine, sizeof kLine - 1) == (ssize_t)(sizeof kLine - 1) ? 0 : 1;
}
