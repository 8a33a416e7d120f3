#include "cli/search.hpp"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <utility>

#include "base/text.hpp"

namespace cli {
namespace {

constexpr size_t kSuggestionDistance = 2;

// A flag word that, as far as the search can tell, takes the next word as its
// value: "--name" or "-x" without "=" that names no boolean flag of `cmd`.
bool takesNextWord(Command& cmd, std::string_view w) {
  if (w.find('=') != std::string_view::npos) return false;
  if (w.size() > 2 && w.starts_with("--")) return !cmd.flags.lookup(w.substr(2));
  if (w.size() == 2 && w[0] == '-' && w[1] != '-') return !cmd.flags.lookupShorthand(w.substr(1));
  return false;
}

// Where the first word that may name a command stands, read under the search's
// flag rules; words.size() when there is none.
size_t firstCandidate(Command& cmd, const Args& words) {
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    if (w == "--") break;
    if (takesNextWord(cmd, w)) {
      if (words.size() - i - 1 <= 1) break;
      ++i;
      continue;
    }
    if (!w.empty() && w[0] != '-') return i;
  }
  return words.size();
}

Command* childNamed(Command& cmd, std::string_view word) {
  for (Command* c : cmd.children) {
    if (c->hasName(word)) return c;
  }
  return nullptr;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

size_t editDistance(std::string_view a, std::string_view b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t above = row[j];
      size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + cost});
      diagonal = above;
    }
  }
  return row[b.size()];
}

namespace {

// The distance is at least the difference in length, so a word far longer than
// every name (a pasted line, say) costs no distance table per name.
bool withinSuggestionDistance(std::string_view typed, std::string_view name) {
  size_t gap = typed.size() > name.size() ? typed.size() - name.size() : name.size() - typed.size();
  return gap <= kSuggestionDistance && editDistance(typed, name) <= kSuggestionDistance;
}

}  // namespace

std::string suggestionBlock(Command& root, std::string_view typed) {
  std::string lowerTyped = lower(typed);
  std::string block;
  for (Command* c : root.children) {
    if (!isAvailable(*c)) continue;
    std::string name = lower(c->name());
    if (withinSuggestionDistance(lowerTyped, name) || name.starts_with(lowerTyped)) {
      block += "\t" + std::string(c->name()) + "\n";
    }
  }
  return block.empty() ? block : "\n\nDid you mean this?\n" + block;
}

SearchResult findCommand(Command& root, const Args& words) {
  Command* cmd = &root;
  Args rest = words;
  for (;;) {
    size_t at = firstCandidate(*cmd, rest);
    if (at == rest.size()) break;
    Command* child = childNamed(*cmd, rest[at]);
    if (!child) break;
    child->calledAs = rest[at];
    rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(at));
    cmd = child;
  }
  if (cmd->argRule.kind == ArgRule::Default && !cmd->children.empty() && !cmd->parent) {
    size_t at = firstCandidate(*cmd, rest);
    if (at != rest.size()) {
      const std::string& typed = rest[at];
      return {cmd, rest,
              base::Error("unknown command " + base::quote(typed) + " for " +
                          base::quote(cmd->path()) + suggestionBlock(*cmd, typed))};
    }
  }
  return {cmd, std::move(rest), std::nullopt};
}

}  // namespace cli
