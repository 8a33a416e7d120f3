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
// command to run and runs it, writing help, usage and error lines. Nothing a
// run before it in the same process did carries over.
RunOutcome rootRun(Command& root, const Args& words);

// The root run, then the error text once more on standard output. Returns the
// exit status: 0 on success, 1 after any error.
int execute(Command& root, const Args& words);

}  // namespace cli
