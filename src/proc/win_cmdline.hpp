#pragma once
// Windows command lines: the quoting the Microsoft C runtime and
// CommandLineToArgvW read back, and the stricter form batch files need.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace proc::win {

// One argument, written so that the child's parser yields it unchanged.
std::string quoteArgument(std::string_view arg);

// The program name, then each argument, quoted and separated by single spaces.
std::string commandLine(std::string_view program, const std::vector<std::string>& args);

// Splits a command line as CommandLineToArgvW does: the program name by its own
// rule (up to a blank, or between double quotes), then the arguments with their
// quoting and backslash rules. The inverse of commandLine, for the tests and the
// fuzzer; the Windows suite checks it against the system's own.
std::vector<std::string> splitCommandLine(std::string_view line);

// A .bat or .cmd file: Windows runs it through cmd.exe, which reads the command
// line again with rules of its own. Dots and blanks at the end are ignored, as
// Windows ignores them when it opens the file.
bool isBatchFile(std::string_view path);

// The first of `args` that cmd.exe could read as more than text even inside
// double quotes (a quote, '%', '!', a line break, NUL); nullopt when all are safe.
std::optional<std::string> unsafeBatchArgument(const std::vector<std::string>& args);

// The longest command line cmd.exe reads, in UTF-16 units.
inline constexpr size_t kCmdLineLimit = 8191;

// The command line for cmd.exe that runs `batchPath` with `args`: every
// argument in double quotes, with no AutoRun commands and no delayed expansion.
// Only for arguments that unsafeBatchArgument accepts.
std::string batchCommandLine(std::string_view batchPath, const std::vector<std::string>& args);

}  // namespace proc::win
