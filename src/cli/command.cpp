/*
 * Keeps the command tree and its flags, and checks positional words against a command's rule.
 * addChild and removeChild maintain the parent links, column widths and sort state together, so
 * `children` should not be changed around them. Names and paths are derived from `use` and the
 * parent chain on each call.
 */
#include "cli/command.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "base/text.hpp"

namespace cli {

std::string Flag::displayName() const {
  if (shorthand.empty()) return "--" + name;
  return "-" + shorthand + ", --" + name;
}

// The reference stays valid as more flags are added, since each flag has its own heap allocation.
Flag& FlagSet::add(Flag flag) {
  flags_.push_back(std::make_unique<Flag>(std::move(flag)));
  return *flags_.back();
}

void FlagSet::reset() {
  for (auto& f : flags_) {
    f->value = false;
    f->changed = false;
  }
}

Flag* FlagSet::lookup(std::string_view name) {
  for (auto& f : flags_) {
    if (f->name == name) return f.get();
  }
  return nullptr;
}

Flag* FlagSet::lookupShorthand(std::string_view letter) {
  // Flags without a short form store an empty string, which an empty letter would match.
  if (letter.empty()) return nullptr;
  for (auto& f : flags_) {
    if (f->shorthand == letter) return f.get();
  }
  return nullptr;
}

bool FlagSet::hasVisible() const {
  return std::any_of(flags_.begin(), flags_.end(), [](const auto& f) { return !f->hidden; });
}

bool FlagSet::anyChanged() const {
  return std::any_of(flags_.begin(), flags_.end(), [](const auto& f) { return f->changed; });
}

std::vector<const Flag*> FlagSet::sorted() const {
  std::vector<const Flag*> out;
  for (const auto& f : flags_) out.push_back(f.get());
  std::sort(out.begin(), out.end(), [](const Flag* a, const Flag* b) { return a->name < b->name; });
  return out;
}

std::string_view Command::name() const {
  std::string_view u = use;
  // Without a space, find returns npos and the whole of `use` is the name.
  return u.substr(0, u.find(' '));
}

std::string Command::path() const {
  if (!parent) return std::string(name());
  return parent->path() + " " + std::string(name());
}

bool Command::hasName(std::string_view word) const {
  return name() == word || std::find(aliases.begin(), aliases.end(), word) != aliases.end();
}

Command* Command::root() {
  Command* c = this;
  while (c->parent) c = c->parent;
  return c;
}

// Stores a pointer, not a copy: the child must stay at its address while attached.
void Command::addChild(Command& child) {
  if (&child == this) {
    // A programming error in the tree; named after the program, not the frame.
    std::string line = std::string(root()->name()) + ": a command cannot be its own child\n";
    std::fputs(line.c_str(), stderr);
    std::abort();
  }
  children.push_back(&child);
  // Must come before path() below, which walks up through `parent`.
  child.parent = this;
  widestName = std::max(widestName, child.name().size());
  widestPath = std::max(widestPath, child.path().size());
  childrenSorted = false;
}

// Does nothing for a command that is not a child. The widths are measured again because the
// removed child may have been the widest; erasing keeps the order, so `childrenSorted` stays true
// if it was.
void Command::removeChild(Command& child) {
  auto it = std::find(children.begin(), children.end(), &child);
  if (it == children.end()) return;
  children.erase(it);
  child.parent = nullptr;
  widestName = 0;
  widestPath = 0;
  for (Command* c : children) {
    widestName = std::max(widestName, c->name().size());
    widestPath = std::max(widestPath, c->path().size());
  }
}

// Reorders `children` itself, and the returned reference sees later additions and removals.
const std::vector<Command*>& Command::sortedChildren() {
  if (!childrenSorted) {
    std::stable_sort(children.begin(), children.end(),
                     [](const Command* a, const Command* b) { return a->name() < b->name(); });
    childrenSorted = true;
  }
  return children;
}

bool hasAvailableChild(const Command& cmd) {
  return std::any_of(cmd.children.begin(), cmd.children.end(),
                     [](const Command* c) { return isAvailable(*c); });
}

// Recurses with hasAvailableChild down the tree, so a group without a handler counts as soon as
// one visible descendant can run.
bool isAvailable(const Command& cmd) {
  if (cmd.hidden) return false;
  if (cmd.parent && cmd.parent->helpCommand == &cmd) return false;
  return cmd.runnable() || hasAvailableChild(cmd);
}

namespace {
std::string format(const char* fmt, size_t a, size_t b) {
  // Fits the longest message used here: 41 characters of text plus two 20-digit numbers make 81.
  char buf[96];
  std::snprintf(buf, sizeof buf, fmt, a, b);
  return buf;
}
}  // namespace

// An empty status means the words are accepted. Under NoArgs the first extra word is reported as
// an unknown command.
base::Status checkArgs(const Command& cmd, const Args& args) {
  const ArgRule& rule = cmd.argRule;
  switch (rule.kind) {
    case ArgRule::Default:
      return std::nullopt;
    case ArgRule::ExactCount:
      if (args.size() == rule.count) return std::nullopt;
      return base::Error(format("accepts %zu arg(s), received %zu", rule.count, args.size()));
    case ArgRule::NoArgs:
      if (args.empty()) return std::nullopt;
      return base::Error("unknown command " + base::quote(args[0]) + " for " +
                         base::quote(cmd.path()));
    case ArgRule::MinimumCount:
      if (args.size() >= rule.count) return std::nullopt;
      return base::Error(
          format("requires at least %zu arg(s), only received %zu", rule.count, args.size()));
  }
  return std::nullopt;
}

}  // namespace cli
