#include "cli/execute.hpp"

#include <chrono>
#include <thread>

#include "base/desktop.hpp"
#include "base/exit.hpp"
#include "base/output.hpp"
#include "cli/complete.hpp"
#include "cli/flags.hpp"
#include "cli/help.hpp"
#include "cli/search.hpp"

namespace cli {
namespace {

constexpr std::string_view kDesktopLaunchMessage =
    "This is a command line tool.\n\nYou need to open cmd.exe and run it from there.\n";

// A console program started by double-click would flash and vanish: say why.
void refuseDesktopLaunch() {
  if (!base::launchedFromDesktop()) return;
  (void)base::err().write(kDesktopLaunchMessage);
  std::this_thread::sleep_for(std::chrono::seconds(5));
  base::exitProcess(1);
}

// The request command exists only in runs that are completion requests, so
// that no other run can match it, suggest it or offer it as a completion.
void addCompleteCommandIfRequested(Command& root, const Args& words) {
  Command& complete = completeCommand();
  root.addChild(complete);
  SearchResult probe = findCommand(root, words);
  if (probe.error || probe.cmd != &complete) root.removeChild(complete);
}

enum class RunEnd { Success, HelpRequest, Failure };

struct CommandRun {
  RunEnd end;
  base::Status error;
};

CommandRun runCommand(Command& cmd, const Args& words) {
  attachHelp(cmd);
  Args positional = words;
  if (!cmd.flagParsingOff) {
    base::Result<Args> parsed = parseFlags(cmd.flags, words);
    if (!parsed) return {RunEnd::Failure, parsed.error()};
    positional = std::move(parsed).value();
  }
  Flag* help = cmd.flags.lookup("help");
  if ((help && help->value) || !cmd.runnable()) return {RunEnd::HelpRequest, std::nullopt};
  if (base::Status s = checkArgs(cmd, positional)) return {RunEnd::Failure, s};
  if (base::Status s = cmd.handler(cmd, positional)) return {RunEnd::Failure, s};
  return {RunEnd::Success, std::nullopt};
}

void resetFlags(Command& cmd) {
  cmd.flags.reset();
  for (Command* child : cmd.children) resetFlags(*child);
}

// Undoes what an earlier run in this process left in the tree (flags set on
// its line, the completion-request command), so that every run starts as in a
// fresh process: fuzzers and tests run the program many times.
void startFresh(Command& root) {
  resetFlags(root);
  root.removeChild(completeCommand());
}

}  // namespace

void addFrameCommands(Command& root) {
  addHelpCommand(root);
  for (Command* c : root.children) {
    if (c->hasName("completion")) return;
  }
  root.addChild(completionCommand(root));
}

RunOutcome rootRun(Command& root, const Args& words) {
  startFresh(root);
  refuseDesktopLaunch();
  addFrameCommands(root);
  addCompleteCommandIfRequested(root, words);

  SearchResult found = findCommand(root, words);
  if (found.error) {
    (void)base::err().write("Error: " + found.error->message() + "\n");
    (void)base::err().write("Run '" + found.cmd->path() + " --help' for usage.\n");
    return {found.cmd, found.error};
  }
  Command& cmd = *found.cmd;
  CommandRun run = runCommand(cmd, found.args);
  if (run.end == RunEnd::HelpRequest) {
    showHelp(cmd);
    return {&cmd, std::nullopt};
  }
  if (run.error) {
    (void)base::err().write("Error: " + run.error->message() + "\n" + usageText(cmd) + "\n");
  }
  return {&cmd, run.error};
}

int execute(Command& root, const Args& words) {
  RunOutcome outcome = rootRun(root, words);
  if (!outcome.error) return 0;
  // A caller that reads only standard output, such as $(korro ...), still
  // gets the reason; a person has read it on standard error already.
  (void)base::out().write(outcome.error->message() + "\n");
  return 1;
}

}  // namespace cli
