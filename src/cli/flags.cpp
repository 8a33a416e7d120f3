/*
 * Turns a command's words into flag settings and a list of positional words. parseFlags walks the
 * words once and hands each flag word to parseLong or parseShorthands, which look the flag up in
 * the given FlagSet and store its value through setFlag. Flags change in place during the walk, so
 * an error further along does not undo those already set.
 */
#include "cli/flags.hpp"

#include <algorithm>
#include <iterator>

#include "base/text.hpp"

namespace cli {
namespace {

// Both fields are written only after the text has parsed, so a bad value leaves the flag as it
// was.
base::Status setFlag(Flag& flag, std::string_view value) {
  std::optional<bool> b = parseBoolText(value);
  if (!b) {
    std::string conversion = "parseBool: parsing " + base::quote(value) + ": invalid syntax";
    return base::Error("invalid argument " + base::quote(value) + " for " +
                       base::quote(flag.displayName()) + " flag: " + conversion);
  }
  flag.value = *b;
  flag.changed = true;
  return std::nullopt;
}

base::Status parseLong(FlagSet& flags, std::string_view word) {
  std::string_view x = word.substr(2);
  if (x.starts_with("-") || x.starts_with("=")) {
    return base::Error("bad flag syntax: " + std::string(word));
  }
  // Without "=", eq is npos and the whole of x is the name. "--name=" passes an empty value, which
  // parseBoolText rejects.
  size_t eq = x.find('=');
  std::string_view name = x.substr(0, eq);
  Flag* flag = flags.lookup(name);
  if (!flag) return base::Error("unknown flag: --" + std::string(name));
  return setFlag(*flag, eq == std::string_view::npos ? "true" : x.substr(eq + 1));
}

base::Status parseShorthands(FlagSet& flags, std::string_view word) {
  std::string_view rest = word.substr(1);
  while (!rest.empty()) {
    size_t len = 0;
    char32_t r = base::decodeRune(rest, len);
    std::string_view letter = rest.substr(0, len);
    Flag* flag = flags.lookupShorthand(letter);
    if (!flag) {
      return base::Error("unknown shorthand flag: " + base::quoteRune(r) + " in -" +
                         std::string(rest));
    }
    // "=" introduces a value only when text follows it: "-h=false" sets h to false, while in "-h="
    // the "=" is looked up as the next letter.
    if (rest.size() > len + 1 && rest[len] == '=') return setFlag(*flag, rest.substr(len + 1));
    if (base::Status s = setFlag(*flag, "true")) return s;
    rest.remove_prefix(len);
  }
  return std::nullopt;
}

}  // namespace

std::optional<bool> parseBoolText(std::string_view t) {
  // string_view literals compare by length first, with no strlen per call.
  static constexpr std::string_view kTrue[] = {"1", "t", "T", "TRUE", "true", "True"};
  static constexpr std::string_view kFalse[] = {"0", "f", "F", "FALSE", "false", "False"};
  if (std::find(std::begin(kTrue), std::end(kTrue), t) != std::end(kTrue)) return true;
  if (std::find(std::begin(kFalse), std::end(kFalse), t) != std::end(kFalse)) return false;
  return std::nullopt;
}

base::Result<Args> parseFlags(FlagSet& flags, const Args& words) {
  Args positional;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    // The "--" itself is dropped, and what follows is positional even if it starts with "-".
    if (w == "--") {
      positional.insert(positional.end(), words.begin() + static_cast<long>(i) + 1, words.end());
      break;
    }
    base::Status s;
    if (w.size() > 2 && w.starts_with("--")) {
      s = parseLong(flags, w);
    } else if (w.size() > 1 && w[0] == '-') {
      s = parseShorthands(flags, w);
    } else {
      // The empty word and a lone "-" also end up here.
      positional.push_back(w);
    }
    if (s) return *s;
  }
  return positional;
}

}  // namespace cli
