#pragma once
// One start of the program: one command run and one exit status.
#include "base/result.hpp"
#include "cli/command.hpp"

namespace cli {

struct RunOutcome {
  Command* cmd;
  base::Status error;
};

// Adds what the frame gives every program: the help command and, unless the
// program has its own, `completion` with one script command per shell. Runs,
// the manual page and the benchmarks all see the same tree through it.
void addFrameCommands(Command& root);

// Walks `words` (the arguments without the program name) from `root` to the
// command to run and runs it, writing help, usage and error lines.
RunOutcome rootRun(Command& root, const Args& words);

// The root run, then the error text once more on standard output. Returns the
// exit status: 0 on success, 1 after any error.
int execute(Command& root, const Args& words);

// Undoes what a root run leaves in the tree that would change the next one:
// flags set on the line, and the completion-request command. For fuzzers and
// tests that run the program more than once in one process.
void resetRun(Command& root);

}  // namespace cli
