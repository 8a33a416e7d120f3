// The in-process hot paths on long command lines: the command search, flag
// parsing and completion computation over korro's real command tree. Each
// runs at several line lengths; the fitted complexity shows they stay linear.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <string>

#include "cli/complete.hpp"
#include "cli/execute.hpp"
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
    cli::addFrameCommands(r);
    cli::attachHelp(r);
    cli::attachHelp(cmd::buildCmd());
    return r;
  }();
  return root;
}

// "build" and then `n - 1` words; with `flags`, every third one a boolean flag
// in one of the forms the parser knows.
cli::Args buildLine(size_t n, bool flags) {
  static const char* const kFlags[] = {"-h", "--help", "--help=false", "-h=0"};
  cli::Args words{"build"};
  for (size_t i = 1; i < n; ++i) {
    bool flag = flags && i % 3 == 0;
    words.push_back(flag ? kFlags[(i / 3) % 4] : "word-" + std::to_string(i));
  }
  return words;
}

void lengths(benchmark::internal::Benchmark* b) {
  b->RangeMultiplier(10)->Range(10, 10000)->Complexity(benchmark::oN);
}

void BM_FindCommand(benchmark::State& state) {
  cli::Command& root = readyTree();
  const cli::Args words = buildLine(static_cast<size_t>(state.range(0)), true);
  for (auto _ : state) {
    cli::SearchResult found = cli::findCommand(root, words);
    benchmark::DoNotOptimize(found.cmd);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_FindCommand)->Name("findCommand")->Apply(lengths);

void BM_ParseFlags(benchmark::State& state) {
  readyTree();
  cli::FlagSet& flags = cmd::buildCmd().flags;
  cli::Args words = buildLine(static_cast<size_t>(state.range(0)), true);
  words.erase(words.begin());
  for (auto _ : state) {
    auto positional = cli::parseFlags(flags, words);
    if (!positional) state.SkipWithError("the line did not parse");
    benchmark::DoNotOptimize(positional);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ParseFlags)->Name("parseFlags")->Apply(lengths);

// Completing the next word, and a flag name, at the end of a long line. No help
// flag on the line: it would end the computation early.
void completeAtEnd(benchmark::State& state, const char* partial) {
  cli::Command& root = readyTree();
  cli::Args args = buildLine(static_cast<size_t>(state.range(0)), false);
  args.push_back(partial);
  for (auto _ : state) {
    cli::CompletionResult result = cli::computeCompletions(root, args);
    benchmark::DoNotOptimize(result.completions.candidates.data());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK_CAPTURE(completeAtEnd, next word, "")
    ->Name("computeCompletions/next word")
    ->Apply(lengths);
BENCHMARK_CAPTURE(completeAtEnd, flag name, "--")
    ->Name("computeCompletions/flag name")
    ->Apply(lengths);

}  // namespace

int main(int argc, char** argv) {
  // Keep the heap in the process: at the largest sizes a call allocates and
  // frees a few hundred KiB, which glibc would map and hand back to the kernel
  // on every iteration, timing system calls and page faults instead of the code.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
