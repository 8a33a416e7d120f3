// Writes korro's manual page (roff, man macros) to standard output. It walks the
// same command tree that the program runs, with the frame's built-in commands
// added the way a root run adds them, so the page cannot drift from the help.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "base/output.hpp"
#include "base/text.hpp"
#include "cli/complete.hpp"
#include "cli/execute.hpp"
#include "cli/help.hpp"
#include "cmd/root.hpp"

#ifndef KORRO_VERSION
// Joined to neighbouring string literals in header, so a definition given by the build must itself
// be a quoted literal.
#define KORRO_VERSION "unknown"
#endif

namespace {

// Text for roff: backslashes and control characters at the start of a line
// must not be read as requests.
std::string escape(std::string_view text) {
  std::string out;
  // Starts out true because callers may put the result at the start of an output line. After a
  // macro such as ".B " the extra \& does no harm, as it prints nothing.
  bool lineStart = true;
  for (char c : text) {
    if (lineStart && (c == '.' || c == '\'')) out += "\\&";
    if (c == '\\') {
      out += "\\e";
    } else {
      out += c;
    }
    // Follows the input, not the output: "a\n.b" becomes "a\n\&.b", while the dot in "a.b" is left
    // alone.
    lineStart = c == '\n';
  }
  return out;
}

// Something the user types: its hyphens are minus signs, so copy and paste works.
std::string literal(std::string_view text) {
  std::string out;
  // Escaping has to come first. "-h" becomes "\-h"; the other way round, escape would take the new
  // backslash for text and give "\e-h". Its own additions contain no hyphen, so nothing is marked
  // twice.
  for (char c : escape(text)) {
    if (c == '-') out += '\\';
    out += c;
  }
  return out;
}

std::vector<std::string> lines(std::string_view text) {
  text = base::trimRightSpace(text);
  std::vector<std::string> out;
  // The bound is inclusive, so an empty text still gives one empty line. On the last line find
  // returns npos, which min turns into the text's size; start then passes the end and the loop
  // stops.
  for (size_t start = 0; start <= text.size();) {
    size_t end = std::min(text.find('\n', start), text.size());
    out.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// A help text as roff: blank lines end paragraphs, tab-indented lines are
// commands shown as typed, "#### Heading:" lines become bold headings.
std::string describe(std::string_view text) {
  std::string out;
  bool inExample = false;
  for (const std::string& line : lines(text)) {
    bool example = !line.empty() && line[0] == '\t';
    // Macros are written only where the text enters or leaves an example, so neighbouring example
    // lines share one block. "a\n\tb\nc" gives a, .RS 4, .nf, b, .fi, .RE, c. An empty line is not
    // an example line and closes the block before its .PP.
    if (example != inExample) out += example ? ".RS 4\n.nf\n" : ".fi\n.RE\n";
    inExample = example;
    if (example) {
      out += literal(line.substr(1)) + "\n";
    } else if (line.empty()) {
      out += ".PP\n";
    } else if (line.rfind("#### ", 0) == 0) {
      out += ".B " + escape(line.substr(5)) + "\n";
    } else {
      out += escape(line) + "\n";
    }
  }
  // A text that ends inside an example has no later line to close it; without this the indent and
  // the unfilled mode would run on into the next part of the page.
  if (inExample) out += ".fi\n.RE\n";
  return out;
}

// The command's use lines, as its usage text gives them.
std::vector<std::string> useLines(cli::Command& cmd) {
  std::vector<std::string> found;
  std::vector<std::string> usage = lines(cli::usageText(cmd));
  // Skips the first line of the usage text and stops at the first empty one, so the parts that
  // follow the use lines are not picked up.
  for (size_t i = 1; i < usage.size() && !usage[i].empty(); ++i) {
    found.push_back(std::string(base::trimSpace(usage[i])));
  }
  return found;
}

std::string flagItems(const cli::FlagSet& flags) {
  std::string out;
  for (const cli::Flag* f : flags.sorted()) {
    if (f->hidden) continue;
    std::string name = "--" + f->name;
    if (!f->shorthand.empty()) name = "-" + f->shorthand + ", " + name;
    // .TP takes the next line as its tag and the text after it as the indented body, so the name
    // has to stay on a single line.
    out += ".TP\n.B " + literal(name) + "\n" + escape(f->usage) + "\n";
  }
  return out;
}

std::string commandSection(cli::Command& cmd) {
  // Must come before the usage text and the flags are read below, so that both include what it
  // attaches.
  cli::attachHelp(cmd);
  // Cuts the root's path and the blank after it, so "korro completion bash" is headed "completion
  // bash". The command must lie below the root: for the root itself the offset is past the end and
  // substr throws.
  std::string out = ".SS " + escape(cmd.path().substr(cmd.root()->path().size() + 1)) + "\n";
  for (const std::string& use : useLines(cmd)) out += ".B " + literal(use) + "\n.br\n";
  out += ".PP\n" + describe(cmd.longDesc.empty() ? cmd.shortDesc : cmd.longDesc);
  if (!cmd.aliases.empty()) {
    std::string names;
    for (const std::string& a : cmd.aliases) names += (names.empty() ? "" : ", ") + a;
    out += ".PP\nAliases: " + literal(names) + "\n";
  }
  if (cmd.flags.hasVisible()) out += ".PP\nFlags:\n.RS 4\n" + flagItems(cmd.flags) + ".RE\n";
  return out;
}

// Goes depth first: a command's section is followed by those of its children before its next
// sibling. A command that is not available is skipped with its whole subtree, except the parent's
// help command, which is listed either way.
std::string commandSections(cli::Command& parent) {
  std::string out;
  for (cli::Command* c : parent.sortedChildren()) {
    if (!cli::isAvailable(*c) && c != parent.helpCommand) continue;
    out += commandSection(*c) + commandSections(*c);
  }
  return out;
}

std::string header(cli::Command& root) {
  std::string name = escape(root.name());
  std::string upper;
  for (char c : name) upper += (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
  // No hyphenation and no justification: commands and variable names stay whole.
  std::string out =
      ".TH " + upper + " 1 \"\" \"" + name + " " KORRO_VERSION "\" \"User Commands\"\n";
  out += ".nh\n.ad l\n";
  // The form "name \- summary" on one line is what tools like whatis and apropos read from a page.
  out += ".SH NAME\n" + name + " \\- " + escape(root.shortDesc) + "\n";
  out +=
      ".SH SYNOPSIS\n.B " + name + "\n.I command\n.RI [ arguments ]\n.RB [ \\-h | \\-\\-help ]\n";
  return out;
}

// The fixed text here is already roff and does not pass through escape, so its macros must stand
// at the start of a line; only the inserted values are escaped. Account and URL forms are all
// built from the one host.
std::string description(cli::Command& root) {
  std::string host(cmd::serviceHost());
  std::string account = "git@" + host;
  return ".SH DESCRIPTION\n" + describe(root.longDesc) +
         ".PP\n"
         "Each service command runs exactly one\n.BR ssh (1)\n"
         "against the account\n.B " +
         literal(account) +
         "\nof the service, hands the terminal to it, and reports the outcome through "
         "the exit status.\n"
         "Where no project is given, it is taken from the remotes of the git repository "
         "in the current directory: the remote\n.BR korro ,\nthen\n.BR origin ,\n"
         "then every other remote, whichever URL first points at " +
         escape(host) + ". These forms name the project org/project:\n.RS 4\n.nf\n" +
         literal(account + ":org/project.git") + "\n" +
         literal("ssh://" + account + "/org/project.git") + "\n" +
         literal("https://" + host + "/org/project") + "\n.fi\n.RE\n" +
         ".PP\n"
         "Help, usage text and error messages come from " +
         escape(root.name()) +
         " itself; everything else on the terminal during a service command comes from "
         "ssh and the service.\n";
}

// Nothing here is derived from the command tree, so a change to the program's exit codes or error
// output has to be carried over by hand.
std::string exitStatus() {
  return ".SH EXIT STATUS\n"
         ".TP\n.B 0\nThe command succeeded (ssh exited with status 0), or help was shown.\n"
         ".TP\n.B 1\nAny error. The error line, and after a failed command its usage text, "
         "go to standard error; the bare error text follows once more on standard output. "
         "When ssh fails the error text is\n.BI \"exit status \" N\nwith ssh's status.\n";
}

// The meaning is escaped, so callers pass plain text: a macro or font change in it would be
// printed as typed.
std::string envItem(std::string_view name, std::string_view meaning) {
  return ".TP\n.B " + literal(name) + "\n" + escape(meaning) + "\n";
}

std::string environment(cli::Command& root) {
  // Built from the root's name by the completion code's own helper, so the page follows if the
  // program is renamed.
  std::string descriptions = cli::envConfigName(root.name(), "COMPLETION_DESCRIPTIONS");
  std::string activeHelp = cli::envConfigName(root.name(), "ACTIVE_HELP");
  return ".SH ENVIRONMENT\n"
         "These variables are read on every completion request that a completion script "
         "sends.\n" +
         envItem(descriptions,
                 "A false value (0, f, F, false, FALSE, False) removes the descriptions "
                 "from the completion candidates.") +
         envItem(cli::kGlobalDescriptionsVar,
                 "The same for every program that reads it; used when " + descriptions +
                     " is empty or unset.") +
         envItem(activeHelp, "0 suppresses active-help lines.") +
         envItem(cli::kGlobalActiveHelpVar,
                 "0 suppresses active-help lines for every program that reads it.") +
         envItem("BASH_COMP_DEBUG_FILE",
                 "When not empty, the path of a log file: the program appends its completion "
                 "error lines to it, the completion scripts their debug lines.") +
         envItem("PATH", "Where git and ssh are looked up.");
}

std::string files() {
  return ".SH FILES\n"
         "None are read: there is no configuration file and nothing is kept between runs. "
         "The only file ever written is the completion debug log named by\n"
         ".BR BASH_COMP_DEBUG_FILE .\n";
}

// The command goes through literal, so "add-member" is written "add\-member", and .nf keeps it on
// one line as typed.
std::string example(std::string_view what, std::string_view command) {
  return ".PP\n" + escape(what) + "\n.RS 4\n.nf\n" + literal(command) + "\n.fi\n.RE\n";
}

// Only the program name comes from the tree. The subcommands are spelled out here, so renaming one
// does not change its example.
std::string examples(cli::Command& root) {
  std::string name(root.name());
  return ".SH EXAMPLES\n" +
         example("Re-run the build of the project of the current git repository:",
                 name + " build") +
         example("Rebuild branch feature-x of acme/web in a fresh container:",
                 name + " rebuild acme/web feature-x") +
         example("Open a shell in the container of acme/web:", name + " shell acme/web") +
         example("Add a user by public key to the organization acme (the key is one argument):",
                 name + " add-member acme \"$(cat id_ed25519.pub)\"") +
         example("Load completion into the current bash session:",
                 "source <(" + name + " completion bash)");
}

std::string seeAlso() {
  return ".SH SEE ALSO\n.BR ssh (1),\n.BR git (1)\n";
}

}  // namespace

int main() {
  // The tree must be complete before commandSections walks it: first the program's own commands,
  // then the frame's.
  cmd::registerCommands();
  cli::Command& root = cmd::rootCmd();
  cli::addFrameCommands(root);
  std::string page = header(root) + description(root) + ".SH COMMANDS\n" + commandSections(root) +
                     exitStatus() + environment(root) + files() + examples(root) + seeAlso();
  base::Status failed = base::out().write(page);
  // A Status is true when it holds an error, so a failed write gives exit code 1 and a build can
  // tell that the page is incomplete.
  return failed ? 1 : 0;
}
