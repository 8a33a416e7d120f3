#include "cli/complete.hpp"

#include <algorithm>
#include <utility>

#include "base/env.hpp"
#include "base/file.hpp"
#include "base/output.hpp"
#include "cli/flags.hpp"
#include "cli/help.hpp"
#include "cli/search.hpp"

namespace cli {
namespace {

// "[a b c]": a list of words as messages print it.
std::string wordList(const Args& words) {
  std::string out = "[";
  for (size_t i = 0; i < words.size(); ++i) out += (i ? " " : "") + words[i];
  return out + "]";
}

// The last UTF-8 character of `s` (one-letter forms may be non-ASCII).
std::string lastCharacter(std::string_view s) {
  size_t start = s.size();
  while (start > 0) {
    --start;
    if ((static_cast<unsigned char>(s[start]) & 0xC0) != 0x80) break;
  }
  return std::string(s.substr(start));
}

Flag* findFlag(Command& cmd, std::string_view name) {
  return name == lastCharacter(name) ? cmd.flags.lookupShorthand(name) : cmd.flags.lookup(name);
}

base::Error unsupportedFlag(Command& cmd, std::string_view name) {
  return base::Error("Subcommand '" + std::string(cmd.name()) + "' does not support flag '" +
                     std::string(name) + "'");
}

// Where the partial word stands relative to the flags on the command's words.
struct FlagContext {
  std::string partial;     // the word being completed (a flag's value part, when it is one)
  bool flagValue = false;  // the partial word is the value of a known flag
  base::Status flagError;  // a flag the command lacks
};

// A word before the partial word that names a flag ("--name" or "-abc").
bool isFlagWord(std::string_view w) {
  if (w.find('=') != std::string_view::npos) return false;
  if (w.starts_with("--")) return w.size() > 2;
  return w.size() > 1 && w[0] == '-';
}

FlagContext flagContext(Command& cmd, const Args& words, const std::string& partial) {
  FlagContext ctx{partial, false, std::nullopt};
  if (cmd.flagParsingOff) return ctx;
  std::string name;
  bool fromLastWord = false;
  if (partial.starts_with("-")) {
    size_t eq = partial.find('=');
    if (eq == std::string::npos) return ctx;
    name = partial.starts_with("--") ? partial.substr(2, eq - 2)
                                     : lastCharacter(partial.substr(0, eq));
    ctx.partial = partial.substr(eq + 1);
  } else if (!words.empty() && isFlagWord(words.back())) {
    const std::string& w = words.back();
    name = w.starts_with("--") ? w.substr(2) : lastCharacter(w);
    fromLastWord = true;
  } else {
    return ctx;
  }
  if (!findFlag(cmd, name)) {
    return {partial, false, unsupportedFlag(cmd, name)};
  }
  // Every flag is boolean: a flag word before the partial word takes no value.
  ctx.flagValue = !fromLastWord;
  return ctx;
}

Completions flagNameCompletions(Command& cmd, std::string_view partial) {
  Completions result{{}, kDirectiveNoFileComp};
  for (const Flag* f : cmd.flags.sorted()) {
    if (f->hidden || f->changed) continue;
    std::string longForm = "--" + f->name;
    if (longForm.starts_with(partial)) result.candidates.push_back(longForm + "\t" + f->usage);
    if (f->shorthand.empty()) continue;
    std::string shortForm = "-" + f->shorthand;
    if (shortForm.starts_with(partial)) result.candidates.push_back(shortForm + "\t" + f->usage);
  }
  if (result.candidates.size() == 1 && result.candidates[0].ends_with('=')) {
    result.directive = kDirectiveNoSpace;
  }
  return result;
}

Completions positionalCompletions(Command& cmd, const Args& words, std::string_view partial) {
  Completions result{{}, kDirectiveDefault};
  if (words.empty() && !cmd.flags.anyChanged()) {
    for (Command* c : cmd.sortedChildren()) {
      if (!isAvailable(*c) && c != cmd.helpCommand) continue;
      result.directive = kDirectiveNoFileComp;
      if (c->name().starts_with(partial)) {
        result.candidates.push_back(std::string(c->name()) + "\t" + c->shortDesc);
      }
    }
  }
  if (cmd.completion) {
    Completions more = cmd.completion(cmd, words, partial);
    result.candidates.insert(result.candidates.end(), more.candidates.begin(),
                             more.candidates.end());
    result.directive = more.directive;
  }
  return result;
}

}  // namespace

CompletionResult computeCompletions(Command& root, const Args& args) {
  Args lineWords(args.begin(), args.end() - 1);
  SearchResult found = findCommand(root, lineWords);
  if (found.error) {
    return {found.cmd,
            {},
            base::Error("unable to find a command for arguments: " + wordList(lineWords))};
  }
  Command& cmd = *found.cmd;
  if (!cmd.flagParsingOff) attachHelp(cmd);
  FlagContext ctx = flagContext(cmd, found.args, args.back());

  // The line is copied as little as it can be: this runs on every TAB, and a
  // pasted line may hold thousands of words.
  bool afterDashes = false;
  Args words = std::move(found.args);
  if (!cmd.flagParsingOff) {
    base::Result<Args> parsed = parseFlags(cmd.flags, words);
    if (!parsed) {
      return {&cmd,
              {},
              base::Error("Error while parsing flags from args " + wordList(words) + ": " +
                          parsed.error().message())};
    }
    // Every flag is boolean and takes no next word, so a parse that got through
    // stopped at the first "--", if any: the partial word comes after it.
    afterDashes = std::find(words.begin(), words.end(), "--") != words.end();
    words = std::move(parsed).value();
  }
  std::string partial = afterDashes ? args.back() : ctx.partial;
  if (ctx.flagError && !afterDashes) return {&cmd, {}, ctx.flagError};
  Flag* help = cmd.flags.lookup("help");
  if (help && help->changed) return {&cmd, {{}, kDirectiveNoFileComp}, std::nullopt};
  if (ctx.flagValue && !afterDashes) return {&cmd, {}, std::nullopt};
  if (!afterDashes && !cmd.flagParsingOff && partial.starts_with("-") &&
      partial.find('=') == std::string::npos) {
    return {&cmd, flagNameCompletions(cmd, partial), std::nullopt};
  }
  return {&cmd, positionalCompletions(cmd, words, partial), std::nullopt};
}

std::string envConfigName(std::string_view program, std::string_view suffix) {
  std::string name = std::string(program) + "_" + std::string(suffix);
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    bool keep = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!keep) c = '_';
  }
  return name;
}

std::string directiveNames(int directive) {
  static constexpr const char* kNames[] = {
      "ShellCompDirectiveError",      "ShellCompDirectiveNoSpace",
      "ShellCompDirectiveNoFileComp", "ShellCompDirectiveFilterFileExt",
      "ShellCompDirectiveFilterDirs", "ShellCompDirectiveKeepOrder"};
  if (directive >= 64 || directive < 0) {
    return "ERROR: unexpected ShellCompDirective value: " + std::to_string(directive);
  }
  if (directive == 0) return "ShellCompDirectiveDefault";
  std::string names;
  for (int bit = 0; bit < 6; ++bit) {
    if (directive & (1 << bit)) names += (names.empty() ? "" : ", ") + std::string(kNames[bit]);
  }
  return names;
}

Completions noFileCompletions(Command&, const Args&, std::string_view) {
  return {{}, kDirectiveNoFileComp};
}

}  // namespace cli
