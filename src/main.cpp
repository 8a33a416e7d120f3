#include "cmd/root.hpp"

#ifdef _WIN32
#include "base/wide.hpp"

int wmain(int argc, wchar_t** argv) {
  return cmd::Execute(base::wideArgs(argc, argv));
}
#else
int main(int argc, char** argv) {
  return cmd::Execute({argv + (argc > 0 ? 1 : 0), argv + argc});
}
#endif
