#include "cmd/root.hpp"

#ifdef _WIN32
#include "base/wide.hpp"

int wmain(int argc, wchar_t** argv) {
  return cmd::Execute(base::wideArgs(argc, argv));
}
#else
#include <signal.h>

int main(int argc, char** argv) {
  // An ignored SIGCHLD survives exec and makes the system reap every child
  // itself, so that no wait for git or ssh could ever see its status.
  ::signal(SIGCHLD, SIG_DFL);
  return cmd::Execute({argv + (argc > 0 ? 1 : 0), argv + argc});
}
#endif
