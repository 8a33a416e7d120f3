// A program that does nothing at all: the smallest child there is, for
// measuring the meter itself.
#include "nolibc.h"

int run(int argc, char** argv, char** envp) {
  (void)argc, (void)argv, (void)envp;
  return 0;
}
