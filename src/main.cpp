#include "cmd/root.hpp"

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) { return cmd::Execute(argc, argv); }
#else
int main(int argc, char** argv) { return cmd::Execute(argc, argv); }
#endif
