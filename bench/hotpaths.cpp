// The in-process hot paths on long command lines: the command search, flag
// parsing and completion computation over korro's real command tree. Each
// runs at several line lengths; the fitted complexity shows they stay linear.
#include <benchmark/benchmark.h>

#include <string>

#include "cli/complete.hpp"
#include "cli/flags.hpp"
#include "cli/help.hpp"
#include "cli/search.hpp"
#include "cmd/root.hpp"

namespace {

// The tree as a run sees it: service commands, help, completion, help flags.
cli::Command& readyTree() {
  static cli::Command& root = []() -> cli::Command& {
    cmd::registerCommands();
    cli::Command& r = cmd::rootCmd();
    cli::addHelpCommand(r);
    r.addChild(cli::completionCommand(r.name()));
    cli::attachHelp(r);
    cli::attachHelp(cmd::buildCmd());
    return r;
  }();
  return root;
}

// "build" and then `n - 1` words: positionals with boolean flags among them,
// in each of the forms the parser knows.
cli::Args buildLine(size_t n) {
  static const char* const kFlags[] = {"-h", "--help", "--help=false", "-h=0"};
  cli::Args words{"build"};
  for (size_t i = 1; i < n; ++i) {
    words.push_back(i % 3 == 0 ? kFlags[(i / 3) % 4] : "word-" + std::to_string(i));
  }
  return words;
}

void lengths(benchmark::internal::Benchmark* b) {
  b->RangeMultiplier(10)->Range(10, 10000)->Complexity(benchmark::oN);
}

void BM_FindCommand(benchmark::State& state) {
  cli::Command& root = readyTree();
  const cli::Args words = buildLine(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    cli::SearchResult found = cli::findCommand(root, words);
    benchmark::DoNotOptimize(found.cmd);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_FindCommand)->Apply(lengths);

void BM_ParseFlags(benchmark::State& state) {
  readyTree();
  cli::FlagSet& flags = cmd::buildCmd().flags;
  cli::Args words = buildLine(static_cast<size_t>(state.range(0)));
  words.erase(words.begin());
  for (auto _ : state) {
    auto positional = cli::parseFlags(flags, words);
    if (!positional) state.SkipWithError("the line did not parse");
    benchmark::DoNotOptimize(positional);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ParseFlags)->Apply(lengths);

// Completing the next word, and a flag name, at the end of a long line.
void completeAtEnd(benchmark::State& state, const char* partial) {
  cli::Command& root = readyTree();
  cli::Args args = buildLine(static_cast<size_t>(state.range(0)));
  args.push_back(partial);
  for (auto _ : state) {
    cli::CompletionResult result = cli::computeCompletions(root, args);
    benchmark::DoNotOptimize(result.completions.candidates.data());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK_CAPTURE(completeAtEnd, word, "")->Apply(lengths);
BENCHMARK_CAPTURE(completeAtEnd, flag, "--")->Apply(lengths);

}  // namespace

BENCHMARK_MAIN();
