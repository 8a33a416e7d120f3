/*
 * Builds help and usage text from the command records and supplies the `help` command. usageText
 * joins the sections made by the row and flag builders; showHelp puts the description in front and
 * writes to standard output, while showUsage sends the usage alone to standard error. The `help`
 * command is one static object that addHelpCommand links into the root, and its handler finds its
 * target with findCommand. attachHelp must run before the text is built if the help flag is to be
 * listed.
 */
#include "cli/help.hpp"

#include <algorithm>

#include "base/output.hpp"
#include "base/text.hpp"
#include "cli/search.hpp"

namespace cli {
namespace {

constexpr size_t kMinNameWidth = 11;

std::string padRight(std::string_view s, size_t width) {
  std::string out(s);
  if (out.size() < width) out.append(width - out.size(), ' ');
  return out;
}

std::string fullUseLine(Command& cmd) {
  std::string line = cmd.parent ? cmd.parent->path() + " " + cmd.use : cmd.use;
  // The marker is not added twice: a use text that already contains "[flags]" keeps it where it
  // stands.
  if (cmd.flagsInUseLine && cmd.flags.hasVisible() && line.find("[flags]") == std::string::npos) {
    line += " [flags]";
  }
  return line;
}

std::string aliasLine(const Command& cmd) {
  std::string line(cmd.name());
  for (const std::string& a : cmd.aliases) line += ", " + a;
  return line;
}

std::string commandRows(Command& cmd) {
  size_t width = std::max(kMinNameWidth, cmd.widestName);
  std::string rows;
  for (Command* c : cmd.sortedChildren()) {
    // The help command gets its row even where isAvailable turns it down.
    if (!isAvailable(*c) && c->name() != "help") continue;
    rows += "\n  " + padRight(c->name(), width) + " " + c->shortDesc;
  }
  return rows;
}

// The `help` command: shows the help of the command its words name.
base::Status runHelp(Command& helpCmd, const Args& args) {
  Command& root = *helpCmd.root();
  SearchResult found = findCommand(root, args);
  if (found.error) {
    (void)base::err().write("Unknown help topic " + base::quoteWordsBackquoted(args) + "\n");
    // An unknown topic is reported but returned as success, so the run still ends with exit status
    // 0.
    showUsage(root);
    return std::nullopt;
  }
  // The target has not been through runCommand in this run, so its flag table could otherwise lack
  // --help.
  attachHelp(*found.cmd);
  showHelp(*found.cmd);
  return std::nullopt;
}

// Completes the subcommands of the command that the help command's words name.
Completions completeHelp(Command& helpCmd, const Args& args, std::string_view partial) {
  Completions result{{}, kDirectiveNoFileComp};
  Command& root = *helpCmd.root();
  SearchResult found = findCommand(root, args);
  if (found.error) return result;
  for (Command* c : found.cmd->sortedChildren()) {
    if (!isAvailable(*c) && c != root.helpCommand) continue;
    if (!c->name().starts_with(partial)) continue;
    result.candidates.push_back(std::string(c->name()) + "\t" + c->shortDesc);
  }
  return result;
}

Command& helpCommandFor(Command& root) {
  // The lambda runs once per process, but longDesc is rebuilt on each call because it contains the
  // root's name.
  static Command help = [] {
    Command c;
    c.use = "help [command]";
    c.shortDesc = "Help about any command";
    c.handler = runHelp;
    c.completion = completeHelp;
    return c;
  }();
  help.longDesc = "Help provides help for any command in the application.\nSimply type " +
                  std::string(root.name()) + " help [path to command] for full details.";
  return help;
}

}  // namespace

void attachHelp(Command& cmd) {
  if (cmd.flags.lookup("help")) return;
  std::string_view name = cmd.name();
  Flag help;
  help.name = "help";
  help.shorthand = "h";
  help.usage = "help for " + (name.empty() ? std::string("this command") : std::string(name));
  cmd.flags.add(std::move(help));
}

std::string flagListing(const FlagSet& flags) {
  std::vector<std::pair<std::string, const Flag*>> parts;
  size_t widest = 0;
  for (const Flag* f : flags.sorted()) {
    if (f->hidden) continue;
    // Six spaces take the place of "  -h, ", so long names line up whether or not there is a
    // one-letter shorthand.
    std::string part =
        f->shorthand.empty() ? "      --" + f->name : "  -" + f->shorthand + ", --" + f->name;
    widest = std::max(widest, part.size());
    parts.emplace_back(std::move(part), f);
  }
  size_t w = widest + 1;
  std::string out;
  for (const auto& [part, f] : parts) {
    std::string usage = f->usage;
    // Continuation lines are indented to the column where the usage starts. With "  -h, --help"
    // (12 characters) as the widest part, w is 13 and the usage starts after 15 characters, which
    // is w + 2. The step of w + 3 passes the line feed and the inserted blanks.
    for (size_t pos = 0; (pos = usage.find('\n', pos)) != std::string::npos; pos += w + 3) {
      usage.insert(pos + 1, w + 2, ' ');
    }
    out += part + " " + std::string(w - part.size(), ' ') + " " + usage + "\n";
  }
  return out;
}

std::string usageText(Command& cmd) {
  bool listsChildren = hasAvailableChild(cmd);
  std::string text = "Usage:";
  if (cmd.runnable()) text += "\n  " + fullUseLine(cmd);
  if (listsChildren) text += "\n  " + cmd.path() + " [command]";
  if (!cmd.aliases.empty()) text += "\n\nAliases:\n  " + aliasLine(cmd);
  if (listsChildren) text += "\n\nAvailable Commands:" + commandRows(cmd);
  if (cmd.flags.hasVisible()) {
    // Trimming drops the listing's last line feed; otherwise an extra blank line would precede the
    // closing hint.
    text += "\n\nFlags:\n" + std::string(base::trimRightSpace(flagListing(cmd.flags)));
  }
  if (listsChildren) {
    text += "\n\nUse \"" + cmd.path() + " [command] --help\" for more information about a command.";
  }
  return text + "\n";
}

void showHelp(Command& cmd) {
  std::string_view desc = cmd.longDesc.empty() ? cmd.shortDesc : cmd.longDesc;
  desc = base::trimRightSpace(desc);
  std::string text;
  if (!desc.empty()) text = std::string(desc) + "\n\n";
  // A command that neither runs nor has children shows its description alone.
  if (cmd.runnable() || !cmd.children.empty()) text += usageText(cmd);
  (void)base::out().write(text);
}

void showUsage(Command& cmd) {
  (void)base::err().write(usageText(cmd));
}

void addHelpCommand(Command& root) {
  if (root.children.empty()) return;
  Command& help = helpCommandFor(root);
  root.helpCommand = &help;
  // rootRun comes through here on every run, so the command is unlinked first and cannot be listed
  // twice.
  root.removeChild(help);
  root.addChild(help);
}

}  // namespace cli
