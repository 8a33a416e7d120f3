// The commands the frame adds for completion: the hidden request command and
// `completion` with one script command per shell.
#include <algorithm>

#include "base/env.hpp"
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
  base::err().write(line);
  std::string path = base::getEnv("BASH_COMP_DEBUG_FILE");
  if (path.empty()) return;
  std::string failure;
  if (base::appendToFile(path, line, failure) == base::AppendOutcome::WriteFailed) {
    base::err().write("Error: " + failure + "\n");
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
  base::out().write(answer);
  base::err().write("Completion ended with directive: " + directiveNames(directive) + "\n");
  return std::nullopt;
}

base::Status writeScript(Command& cmd, Shell shell) {
  Flag* noDesc = cmd.flags.lookup("no-descriptions");
  bool descriptions = !(noDesc && noDesc->value);
  std::string script = genCompletionScript(shell, cmd.root()->name(), descriptions);
  if (!base::out().write(script)) return base::Error(base::out().lastError());
  return std::nullopt;
}

base::Status writeBash(Command& c, const Args&) {
  return writeScript(c, Shell::Bash);
}
base::Status writeZsh(Command& c, const Args&) {
  return writeScript(c, Shell::Zsh);
}
base::Status writeFish(Command& c, const Args&) {
  return writeScript(c, Shell::Fish);
}
base::Status writePowerShell(Command& c, const Args&) {
  return writeScript(c, Shell::PowerShell);
}

Command scriptCommand(std::string_view shell, Handler handler, std::string longDesc) {
  Command c;
  c.use = std::string(shell);
  c.shortDesc = "Generate the autocompletion script for " + std::string(shell);
  c.longDesc = std::move(longDesc);
  c.argRule = ArgRule::none();
  c.handler = handler;
  c.completion = noFileCompletions;
  c.flags.add({"no-descriptions", "", "disable completion descriptions"});
  return c;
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

constexpr std::string_view kCompletionLong =
    "Generate the autocompletion script for %[1]s for the specified shell.\n"
    "See each sub-command's help for details on how to use the generated script.\n";

constexpr std::string_view kBashLong =
    "Generate the autocompletion script for the bash shell.\n\n"
    "This script depends on the 'bash-completion' package.\n"
    "If it is not installed already, you can install it via your OS's package manager.\n\n"
    "To load completions in your current shell session:\n\n"
    "\tsource <(%[1]s completion bash)\n\n"
    "To load completions for every new session, execute once:\n\n"
    "#### Linux:\n\n"
    "\t%[1]s completion bash > /etc/bash_completion.d/%[1]s\n\n"
    "#### macOS:\n\n"
    "\t%[1]s completion bash > $(brew --prefix)/etc/bash_completion.d/%[1]s\n\n"
    "You will need to start a new shell for this setup to take effect.\n";

constexpr std::string_view kZshLong =
    "Generate the autocompletion script for the zsh shell.\n\n"
    "If shell completion is not already enabled in your environment you will need\n"
    "to enable it.  You can execute the following once:\n\n"
    "\techo \"autoload -U compinit; compinit\" >> ~/.zshrc\n\n"
    "To load completions in your current shell session:\n\n"
    "\tsource <(%[1]s completion zsh)\n\n"
    "To load completions for every new session, execute once:\n\n"
    "#### Linux:\n\n"
    "\t%[1]s completion zsh > \"${fpath[1]}/_%[1]s\"\n\n"
    "#### macOS:\n\n"
    "\t%[1]s completion zsh > $(brew --prefix)/share/zsh/site-functions/_%[1]s\n\n"
    "You will need to start a new shell for this setup to take effect.\n";

constexpr std::string_view kFishLong =
    "Generate the autocompletion script for the fish shell.\n\n"
    "To load completions in your current shell session:\n\n"
    "\t%[1]s completion fish | source\n\n"
    "To load completions for every new session, execute once:\n\n"
    "\t%[1]s completion fish > ~/.config/fish/completions/%[1]s.fish\n\n"
    "You will need to start a new shell for this setup to take effect.\n";

constexpr std::string_view kPowerShellLong =
    "Generate the autocompletion script for powershell.\n\n"
    "To load completions in your current shell session:\n\n"
    "\t%[1]s completion powershell | Out-String | Invoke-Expression\n\n"
    "To load completions for every new session, add the output of the above command\n"
    "to your powershell profile.\n";

struct CompletionTree {
  Command completion;
  Command bash, zsh, fish, powershell;

  explicit CompletionTree(std::string_view program)
      : bash(scriptCommand("bash", writeBash, fillProgram(kBashLong, program))),
        zsh(scriptCommand("zsh", writeZsh, fillProgram(kZshLong, program))),
        fish(scriptCommand("fish", writeFish, fillProgram(kFishLong, program))),
        powershell(
            scriptCommand("powershell", writePowerShell, fillProgram(kPowerShellLong, program))) {
    completion.use = "completion";
    completion.shortDesc = "Generate the autocompletion script for the specified shell";
    completion.longDesc = fillProgram(kCompletionLong, program);
    completion.argRule = ArgRule::none();
    completion.completion = noFileCompletions;
    bash.flagsInUseLine = false;
    for (Command* c : {&bash, &zsh, &fish, &powershell}) completion.addChild(*c);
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

Command& completionCommand(std::string_view program) {
  static CompletionTree tree(program);
  return tree.completion;
}

}  // namespace cli
