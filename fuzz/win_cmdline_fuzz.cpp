// Fuzzes the Windows command-line quoting against the splitter that follows
// CommandLineToArgvW's rules (itself checked against the system's parser under
// wine). Two round trips on every input:
//   - the input as an argument vector (NUL-separated): quoted, then split, it
//     must come back unchanged;
//   - the input as the rest of a command line: split, quoted again and split
//     again, it must give the same vector.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "nul_records.hpp"
#include "proc/win_cmdline.hpp"

namespace {

using Args = std::vector<std::string>;

void check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "invariant violated: %s\n", what);
  std::abort();
}

Args withProgram(const Args& args) {
  Args all{"prog"};
  all.insert(all.end(), args.begin(), args.end());
  return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);

  Args args = fuzz::splitAtNul(input);
  check(proc::win::splitCommandLine(proc::win::commandLine("prog", args)) == withProgram(args),
        "quoted arguments read back differently");

  if (input.find('\0') == std::string_view::npos) {
    Args read = proc::win::splitCommandLine("prog " + std::string(input));
    check(!read.empty() && read[0] == "prog", "program name changed");
    Args rest(read.begin() + 1, read.end());
    check(proc::win::splitCommandLine(proc::win::commandLine("prog", rest)) == read,
          "a split line quoted again reads back differently");
  }
  return 0;
}
