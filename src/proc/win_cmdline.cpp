#include "proc/win_cmdline.hpp"

namespace proc::win {
namespace {

bool endsWithIgnoringCase(std::string_view s, std::string_view suffix) {
  if (s.size() < suffix.size()) return false;
  s.remove_prefix(s.size() - suffix.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i] >= 'A' && s[i] <= 'Z' ? static_cast<char>(s[i] - 'A' + 'a') : s[i];
    if (c != suffix[i]) return false;
  }
  return true;
}

// Backslashes only escape when a double quote follows them, so a run of them is
// doubled only before a quote (escaped) or before the closing quote.
void appendEscaped(std::string& out, std::string_view arg, bool closingQuote) {
  size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
    } else {
      if (c == '"') out.append(backslashes + 1, '\\');
      backslashes = 0;
    }
    out += c;
  }
  if (closingQuote) out.append(backslashes, '\\');
}

}  // namespace

std::string quoteArgument(std::string_view arg) {
  if (arg.empty()) return "\"\"";
  const bool blank = arg.find_first_of(" \t") != std::string_view::npos;
  const bool escapes = arg.find_first_of("\"\\") != std::string_view::npos;
  if (!blank && !escapes) return std::string(arg);
  std::string out;
  if (blank) out += '"';
  appendEscaped(out, arg, blank);
  if (blank) out += '"';
  return out;
}

std::string commandLine(std::string_view program, const std::vector<std::string>& args) {
  std::string line = quoteArgument(program);
  for (const std::string& arg : args) {
    line += ' ';
    line += quoteArgument(arg);
  }
  return line;
}

bool isBatchFile(std::string_view path) {
  return endsWithIgnoringCase(path, ".bat") || endsWithIgnoringCase(path, ".cmd");
}

std::optional<std::string> unsafeBatchArgument(const std::vector<std::string>& args) {
  static constexpr std::string_view kUnsafe("\"%!\r\n\0", 6);
  for (const std::string& arg : args) {
    if (arg.find_first_of(kUnsafe) != std::string::npos) return arg;
  }
  return std::nullopt;
}

std::string batchCommandLine(std::string_view batchPath, const std::vector<std::string>& args) {
  // /s: the outer quotes are removed and the rest is read as it stands.
  std::string line = "cmd.exe /d /e:ON /v:OFF /s /c \"\"";
  line += batchPath;
  line += '"';
  for (const std::string& arg : args) {
    line += " \"";
    appendEscaped(line, arg, true);
    line += '"';
  }
  line += '"';
  return line;
}

}  // namespace proc::win
