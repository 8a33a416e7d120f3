#include "proc/win_cmdline.hpp"

#include <algorithm>

#include "proc/win_lookup.hpp"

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

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

// The program name: no escapes, and double quotes only group.
std::string_view programName(std::string_view& line) {
  size_t end;
  size_t skip = 0;
  if (!line.empty() && line[0] == '"') {
    end = std::min(line.find('"', 1), line.size());
    line.remove_prefix(1);
    --end;
    skip = end < line.size() ? 1 : 0;
  } else {
    end = std::min(line.find_first_of(" \t"), line.size());
  }
  std::string_view name = line.substr(0, end);
  line.remove_prefix(end + skip);
  return name;
}

// One argument from `line`, which starts at it. Backslashes count only before
// a double quote; in a row of double quotes every third one is literal.
std::string nextArgument(std::string_view& line) {
  std::string arg;
  size_t backslashes = 0;
  int quotes = 0;  // 1 inside a quoted stretch
  size_t i = 0;
  for (; i < line.size() && (quotes != 0 || !isBlank(line[i])); ++i) {
    char c = line[i];
    if (c == '\\') {
      ++backslashes;
      arg += c;
      continue;
    }
    if (c != '"') {
      backslashes = 0;
      arg += c;
      continue;
    }
    arg.resize(arg.size() - backslashes / 2);
    bool escaped = backslashes % 2 == 1;
    backslashes = 0;
    if (escaped) {
      arg.back() = '"';
      continue;
    }
    ++quotes;
    for (; i + 1 < line.size() && line[i + 1] == '"'; ++i) {
      if (++quotes == 3) {
        arg += '"';
        quotes = 0;
      }
    }
    if (quotes == 2) quotes = 0;
  }
  line.remove_prefix(i);
  return arg;
}

}  // namespace

std::vector<std::string> splitCommandLine(std::string_view line) {
  std::vector<std::string> args{std::string(programName(line))};
  while (true) {
    while (!line.empty() && isBlank(line[0])) line.remove_prefix(1);
    if (line.empty()) return args;
    args.push_back(nextArgument(line));
  }
}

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
  path = withoutTrailingDotsAndBlanks(path);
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
