/*
 * Checks the generated shell completion scripts as plain text; no shell runs them. Each test picks
 * a shell, by name through findShell or in a loop over shells(), hands it to genCompletionScript
 * with a program name and a switch for descriptions, and then compares the opening lines or
 * searches the text for fragments. Matches are exact to the character, blanks included, so a
 * reworded script line needs the same change here.
 */
#include "cli/scripts.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using cli::genCompletionScript;

// Returns the first `count` lines with their newlines. The first search starts at 0, later ones
// one past the newline just found, or they would find it again: for "a\nb\nc" and 2, `end` goes to
// 1, then 3, and "a\nb\n" comes back. Text with fewer newlines is returned whole.
std::string firstLines(const std::string& text, int count) {
  size_t end = 0;
  for (int i = 0; i < count && end != std::string::npos; ++i)
    end = text.find('\n', end + (i ? 1 : 0));
  return text.substr(0, end == std::string::npos ? text.size() : end + 1);
}

TEST(CompletionScripts, HeaderLinesAreExact) {
  // The name is padded with blanks to 36 characters: 5 for "korro" and 31 more.
  const std::string field = "korro" + std::string(31, ' ');
  EXPECT_EQ(firstLines(genCompletionScript(*cli::findShell("bash"), "korro", true), 1),
            "# bash completion V2 for " + field + " -*- shell-script -*-\n");
  EXPECT_EQ(firstLines(genCompletionScript(*cli::findShell("zsh"), "korro", true), 4),
            "#compdef korro\ncompdef _korro korro\n\n# zsh completion for " + field +
                " -*- shell-script -*-\n");
  EXPECT_EQ(firstLines(genCompletionScript(*cli::findShell("fish"), "korro", true), 1),
            "# fish completion for " + field + " -*- shell-script -*-\n");
  EXPECT_EQ(firstLines(genCompletionScript(*cli::findShell("powershell"), "korro", true), 1),
            "# powershell completion for " + field + " -*- shell-script -*-\n");
}

TEST(CompletionScripts, LongNameIsNotCut) {
  // 40 characters exceed the 36 of the padded field, so no blanks follow beyond the fixed one.
  const std::string name(40, 'k');
  EXPECT_EQ(firstLines(genCompletionScript(*cli::findShell("bash"), name, true), 1),
            "# bash completion V2 for " + name + " -*- shell-script -*-\n");
}

TEST(CompletionScripts, RequestCommandFollowsDescriptions) {
  for (const cli::ShellScript& shell : cli::shells()) {
    const std::string with = genCompletionScript(shell, "korro", true);
    const std::string without = genCompletionScript(shell, "korro", false);
    // The closing blank matters: "__complete" is also the start of "__completeNoDesc" and would
    // match either form.
    EXPECT_NE(with.find(" __complete "), std::string::npos);
    EXPECT_EQ(with.find("__completeNoDesc"), std::string::npos);
    EXPECT_NE(without.find(" __completeNoDesc "), std::string::npos);
  }
}

// Every placeholder of the script files is filled in.
TEST(CompletionScripts, NoPlaceholderIsLeft) {
  for (const cli::ShellScript& shell : cli::shells()) {
    const std::string text = genCompletionScript(shell, "korro", true);
    for (std::string_view token :
         {"PROGFIELD", "PROGNAME", "PROGIDENT", "REQCMD", "ACTIVEHELPVAR"}) {
      EXPECT_EQ(text.find(token), std::string::npos) << token;
    }
  }
}

// fish and PowerShell identifiers cannot hold "-" or ":"; the command name keeps them.
TEST(CompletionScripts, IdentifierFormOfTheName) {
  const std::string fish = genCompletionScript(*cli::findShell("fish"), "my-tool:x", true);
  EXPECT_NE(fish.find("function __my_tool_x_perform_completion\n"), std::string::npos);
  EXPECT_NE(fish.find("complete -c my-tool:x -e\n"), std::string::npos);
  // The variable takes the identifier form in upper case: my-tool:x becomes my_tool_x, then
  // MY_TOOL_X.
  EXPECT_NE(fish.find("MY_TOOL_X_ACTIVE_HELP=0 "), std::string::npos);

  const std::string ps = genCompletionScript(*cli::findShell("powershell"), "my-tool:x", true);
  EXPECT_NE(ps.find("${__my_tool_xCompleterBlock}"), std::string::npos);
  EXPECT_NE(ps.find("-CommandName 'my-tool:x'"), std::string::npos);
  EXPECT_NE(ps.find("$env:MY_TOOL_X_ACTIVE_HELP = 0"), std::string::npos);

  // bash accepts both characters in a function name, so the name stays as given.
  const std::string bash = genCompletionScript(*cli::findShell("bash"), "my-tool:x", true);
  EXPECT_NE(bash.find("__start_my-tool:x()"), std::string::npos);
}

// The variable korro reads is the one its own scripts set, by its exact name.
TEST(CompletionScripts, KorroScriptsSetKorrosActiveHelpVariable) {
  EXPECT_NE(
      genCompletionScript(*cli::findShell("fish"), "korro", true).find("KORRO_ACTIVE_HELP=0 "),
      std::string::npos);
  EXPECT_NE(genCompletionScript(*cli::findShell("powershell"), "korro", true)
                .find("$env:KORRO_ACTIVE_HELP = 0"),
            std::string::npos);
}

}  // namespace
