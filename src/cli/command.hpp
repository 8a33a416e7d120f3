#pragma once
// Command records: the nodes of a program's command tree, their flags and
// argument rules. The frame reads these records; programs fill them in.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace cli {

using Args = std::vector<std::string>;

struct Flag {
  std::string name;       // long name, without "--"
  std::string shorthand;  // one-letter form, may be empty
  std::string usage;      // description shown in listings
  bool value = false;     // every flag of the frame is boolean
  bool changed = false;   // set on this command line
  bool hidden = false;

  // "-h, --help" or "--name": how messages name the flag.
  std::string displayName() const;
};

class FlagSet {
 public:
  Flag& add(Flag flag);
  // Every flag back to false and not set.
  void reset();
  Flag* lookup(std::string_view name);
  Flag* lookupShorthand(std::string_view letter);
  bool empty() const { return flags_.empty(); }
  bool hasVisible() const;
  bool anyChanged() const;
  // Flags in ascending byte order of their long names.
  std::vector<const Flag*> sorted() const;

 private:
  std::vector<std::unique_ptr<Flag>> flags_;  // stable addresses
};

// Which positional words a command accepts.
struct ArgRule {
  enum Kind { Default, ExactCount, NoArgs, MinimumCount };
  Kind kind = Default;
  size_t count = 0;

  static ArgRule exactly(size_t n) { return {ExactCount, n}; }
  static ArgRule none() { return {NoArgs, 0}; }
  static ArgRule atLeast(size_t n) { return {MinimumCount, n}; }
};

struct Command;

// Directive bits that close every completion answer: they tell the shell
// script how to present the candidates.
enum Directive : int {
  kDirectiveDefault = 0,
  kDirectiveError = 1,
  kDirectiveNoSpace = 2,
  kDirectiveNoFileComp = 4,
  kDirectiveFilterFileExt = 8,
  kDirectiveFilterDirs = 16,
  kDirectiveKeepOrder = 32,
};

// A completion answer: candidate lines ("value" or "value\tdescription") and
// the set of Directive bits.
struct Completions {
  std::vector<std::string> candidates;
  int directive = 0;
};

using Handler = base::Status (*)(Command& cmd, const Args& args);
using CompletionFunc = Completions (*)(Command& cmd, const Args& args, std::string_view partial);

struct Command {
  std::string use;  // name, then a synopsis of the arguments
  std::string shortDesc;
  std::string longDesc;
  std::vector<std::string> aliases;
  ArgRule argRule;
  Handler handler = nullptr;
  CompletionFunc completion = nullptr;
  bool hidden = false;
  bool flagParsingOff = false;
  bool flagsInUseLine = true;
  FlagSet flags;

  // Maintained by the frame.
  Command* parent = nullptr;
  std::vector<Command*> children;
  Command* helpCommand = nullptr;  // the root's `help`
  size_t widestName = 0;
  size_t widestPath = 0;
  bool childrenSorted = false;
  std::string calledAs;  // the name or alias the search matched

  std::string_view name() const;
  std::string path() const;
  bool runnable() const { return handler != nullptr; }
  bool hasName(std::string_view word) const;
  Command* root();

  void addChild(Command& child);
  void removeChild(Command& child);
  // Children in ascending byte order of names; sorts the list once per registration.
  const std::vector<Command*>& sortedChildren();
};

// Shown in help and suggested: not hidden, not the parent's help command, and
// runnable or with an available child.
bool isAvailable(const Command& cmd);
bool hasAvailableChild(const Command& cmd);

// Applies the command's argument rule to its positional words.
base::Status checkArgs(const Command& cmd, const Args& args);

}  // namespace cli
