// The commands the frame adds for completion: the hidden request command and
// `completion` with one script command per shell.
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/env.hpp"
#include "base/exit.hpp"
#include "base/file.hpp"
#include "base/output.hpp"
#include "base/text.hpp"
#include "cli/complete.hpp"
#include "cli/flags.hpp"
#include "cli/scripts.hpp"

namespace cli {
namespace {

bool descriptionsWanted(Command& cmd) {
  if (cmd.calledAs == kCompleteNoDescCmdName) return false;
  std::string program(cmd.root()->name());
  std::string value = base::getEnv(envConfigName(program, "COMPLETION_DESCRIPTIONS"));
  if (value.empty()) value = base::getEnv(kGlobalDescriptionsVar);
  // Anything but a false spelling keeps them, unparsable text included.
  return parseBoolText(value) != false;
}

bool activeHelpWanted(Command& cmd) {
  if (base::getEnv(kGlobalActiveHelpVar) == "0") return false;
  return base::getEnv(envConfigName(cmd.root()->name(), "ACTIVE_HELP")) != "0";
}

// One answer line: no line feed inside, no white space at either end.
std::string answerLine(std::string_view candidate, bool descriptions) {
  if (!descriptions) candidate = candidate.substr(0, candidate.find('\t'));
  candidate = candidate.substr(0, candidate.find('\n'));
  return std::string(base::trimSpace(candidate)) + "\n";
}

void logCompletionError(const base::Error& error) {
  std::string line = "[Debug] [Error] " + error.message() + "\n";
  (void)base::err().write(line);
  std::string path = base::getEnv("BASH_COMP_DEBUG_FILE");
  if (path.empty()) return;
  std::optional<base::AppendOnlyFile> log = base::AppendOnlyFile::open(path);
  if (!log) return;
  // Someone is debugging completion with this log: a log that quietly stops
  // would hide what they look for, so a failed write ends the run instead.
  if (base::Status failed = log->append(line)) {
    (void)base::err().write("Error: " + failed->message() + "\n");
    base::exitProcess(1);
  }
}

base::Status answerCompletionRequest(Command& cmd, const Args& args) {
  CompletionResult result = computeCompletions(*cmd.root(), args);
  if (result.error) logCompletionError(*result.error);
  bool descriptions = descriptionsWanted(cmd);
  bool activeHelp = activeHelpWanted(cmd);
  std::string answer;
  for (const std::string& c : result.completions.candidates) {
    if (!activeHelp && c.starts_with(kActiveHelpMarker)) continue;
    answer += answerLine(c, descriptions);
  }
  int directive = result.completions.directive;
  answer += ":" + std::to_string(directive) + "\n";
  (void)base::out().write(answer);
  (void)base::err().write("Completion ended with directive: " + directiveNames(directive) + "\n");
  return std::nullopt;
}

// The handler of every script command: the shell is the command's name.
base::Status writeScript(Command& cmd, const Args&) {
  const ShellScript* shell = findShell(cmd.name());
  if (!shell) return base::Error("no completion script for " + std::string(cmd.name()));
  Flag* noDesc = cmd.flags.lookup("no-descriptions");
  bool descriptions = !(noDesc && noDesc->value);
  std::string script = genCompletionScript(*shell, cmd.root()->name(), descriptions);
  return base::out().write(script);
}

// Long descriptions name the program: "%[1]s" stands for it. They are built on
// every run, so whole stretches are copied at once.
std::string fillProgram(std::string_view text, std::string_view program) {
  constexpr std::string_view kPlaceholder = "%[1]s";
  std::string out;
  for (size_t at; (at = text.find(kPlaceholder)) != std::string_view::npos;) {
    out.append(text.substr(0, at)).append(program);
    text.remove_prefix(at + kPlaceholder.size());
  }
  return out.append(text);
}

Command scriptCommand(const ShellScript& shell, std::string_view program) {
  Command c;
  c.use = std::string(shell.name);
  c.shortDesc = "Generate the autocompletion script for " + std::string(shell.name);
  c.longDesc = fillProgram(shell.longHelp, program);
  c.argRule = ArgRule::none();
  c.handler = writeScript;
  c.completion = noFileCompletions;
  c.flagsInUseLine = shell.flagsInUseLine;
  c.flags.add({"no-descriptions", "", "disable completion descriptions"});
  return c;
}

constexpr std::string_view kCompletionLong =
    "Generate the autocompletion script for %[1]s for the specified shell.\n"
    "See each sub-command's help for details on how to use the generated script.\n";

struct CompletionTree {
  Command completion;
  std::vector<Command> scripts;

  explicit CompletionTree(std::string_view program) {
    completion.use = "completion";
    completion.shortDesc = "Generate the autocompletion script for the specified shell";
    completion.longDesc = fillProgram(kCompletionLong, program);
    completion.argRule = ArgRule::none();
    completion.completion = noFileCompletions;
    // Filled before any is attached: the tree holds pointers to them.
    for (const ShellScript& shell : shells()) scripts.push_back(scriptCommand(shell, program));
    for (Command& c : scripts) completion.addChild(c);
  }
};

}  // namespace

Command& completeCommand() {
  static Command cmd = [] {
    Command c;
    c.use = std::string(kCompleteCmdName) + " [command-line]";
    c.shortDesc = "Request shell completion choices for the specified command-line";
    c.longDesc =
        "Request shell completion choices for the specified command-line.\n"
        "Shell scripts call this hidden command on every completion request.";
    c.aliases = {std::string(kCompleteNoDescCmdName)};
    c.argRule = ArgRule::atLeast(1);
    c.handler = answerCompletionRequest;
    c.hidden = true;
    c.flagParsingOff = true;
    c.flagsInUseLine = false;
    return c;
  }();
  return cmd;
}

Command& completionCommand(const Command& root) {
  // One tree per root: its scripts name that root's program, and a command
  // has one parent. A root made later at the same address under another name
  // (tests, fuzzers) gets a tree of its own too.
  static std::map<std::pair<const Command*, std::string>, std::unique_ptr<CompletionTree>> trees;
  std::unique_ptr<CompletionTree>& tree = trees[{&root, std::string(root.name())}];
  if (!tree) tree = std::make_unique<CompletionTree>(root.name());
  return tree->completion;
}

}  // namespace cli
