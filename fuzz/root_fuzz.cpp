// Fuzzes one whole root run of korro: argument vector, completion settings and
// the answers of the child programs all come from the input. Every input is
// checked against the promises the program makes about exit status and output,
// not only for crashes.
//
// Input layout (see fuzz/corpus/root for examples):
//   bytes 0-3  control: completion variables, failing git calls, ssh outcome
//   the rest   records separated by NUL; the last G records (G from the control
//              bytes) are the standard outputs git gives, one per call in
//              order; the records before them are the argument vector.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/env.hpp"
#include "base/exit.hpp"
#include "base/output.hpp"
#include "base/text.hpp"
#include "cmd/root.hpp"
#include "nul_records.hpp"
#include "proc/runner.hpp"

namespace {

// Aborting turns a broken promise into a crash, which a fuzzer or the replay program sees as a
// failure of the current input.
[[noreturn]] void violation(const char* what) {
  std::fprintf(stderr, "invariant violated: %s\n", what);
  std::abort();
}

void check(bool ok, const char* what) {
  if (!ok) violation(what);
}

// Values a completion variable can take: unset, empty, boolean texts and others.
const char* const kEnvValues[] = {nullptr, "", "0", "1", "false", "True", "yes", "F"};

// The mask keeps the index within the eight entries and ignores higher bits, so one control byte
// can hold two choices: bits 0-2 as it stands and bits 3-5 after a shift by 3.
const char* envValue(uint8_t bits) {
  return kEnvValues[bits & 7];
}

struct Input {
  uint8_t control[4] = {};
  std::vector<std::string> args;
  std::vector<std::string> gitOutputs;
};

Input decode(const uint8_t* data, size_t size) {
  Input in;
  // An input shorter than four bytes leaves the remaining control bytes at zero and has no
  // records.
  size_t head = size < 4 ? size : 4;
  for (size_t i = 0; i < head; ++i) in.control[i] = data[i];
  std::string_view rest(reinterpret_cast<const char*>(data) + head, size - head);
  std::vector<std::string> records = fuzz::splitAtNul(rest);
  // The top three bits ask for 0 to 7 git outputs, capped at the records present so that the
  // iterator arithmetic below stays in range. With control[2] = 0x60 and five records, the first
  // two become arguments and the last three git outputs.
  size_t gitCount = std::min<size_t>(in.control[2] >> 5, records.size());
  in.args.assign(records.begin(), records.end() - static_cast<long>(gitCount));
  in.gitOutputs.assign(records.end() - static_cast<long>(gitCount), records.end());
  return in;
}

// Stands in for git and ssh. git answers in order from the input; it also
// checks that detection asks what it should: the two preferred remotes, the
// names query, then one URL query per listed name, and nothing more.
class StandInRunner : public proc::Runner {
 public:
  StandInRunner(const Input& in) : in_(in) {}

  base::Status runAttached(const std::string& program,
                           const std::vector<std::string>& args) override {
    check(program == "ssh", "attached run of a program other than ssh");
    // The count goes up inside the check, so a second attached run fails here whatever the first
    // one returned.
    check(++sshRuns_ == 1, "ssh ran more than once");
    checkSshArgs(args);
    // Zero is success, 0xff a death by signal, and 1 to 254 become the matching exit status text.
    uint8_t outcome = in_.control[3];
    if (outcome == 0) return std::nullopt;
    if (outcome == 0xff) return base::Error("signal: killed");  // ssh killed mid-run
    return base::Error(proc::exitStatusText(outcome));
  }

  proc::Captured runCaptured(const std::string& program,
                             const std::vector<std::string>& args) override {
    check(program == "git", "captured run of a program other than git");
    check(sshRuns_ == 0, "git ran after ssh");
    check(!detected_, "git ran after detection found the project");
    // This must come before the increment below: checkGitArgs reads gitRuns_ as the zero-based
    // index of the current call.
    checkGitArgs(args);
    size_t call = gitRuns_++;
    proc::Captured result;
    if (call < in_.gitOutputs.size()) result.out = in_.gitOutputs[call];
    // Bits 0-4 of control[2] fail the first five calls one by one; later calls fail once the
    // outputs run out. An early call with its bit clear and no output left succeeds with empty
    // text.
    bool fails = call < 5 ? (in_.control[2] >> call) & 1 : call >= in_.gitOutputs.size();
    if (fails) result.status = base::Error("exit status 2");
    // The argument count tells the queries apart: one for the names query, three for a URL query.
    // A failed names query leaves the list empty, so a further git call breaks the bound in
    // checkGitArgs.
    if (args.size() == 1 && !fails) remoteNames_ = base::splitFields(result.out);
    // Uses the program's own URL parser to decide whether this answer settles detection; after
    // that, another git call is a violation.
    if (args.size() == 3 && !fails) detected_ = cmd::projectFromUrl(args[2], result.out).ok();
    return result;
  }

 private:
  void checkSshArgs(const std::vector<std::string>& args) const {
    std::string destination = "git@" + std::string(cmd::serviceHost());
    size_t at = !args.empty() && args[0] == "-t" ? 1 : 0;
    check(args.size() >= at + 3, "ssh got fewer than destination, verb and one argument");
    check(args[at] == destination, "ssh destination is not the service account");
    const std::string& verb = args[at + 1];
    check(verb == "build" || verb == "rebuild" || verb == "shell" || verb == "add-member",
          "ssh verb is not a service command");
    // The equality works both ways: shell must have -t, and the other verbs must not.
    check((at == 1) == (verb == "shell"), "-t given to a command other than shell");
  }

  void checkGitArgs(const std::vector<std::string>& args) const {
    size_t call = gitRuns_;
    if (call == 2) {
      check(args == std::vector<std::string>{"remote"}, "third git call is not the names query");
      return;
    }
    check(args.size() == 3 && args[0] == "remote" && args[1] == "get-url",
          "git call is not a URL query");
    if (call < 2) {
      check(args[2] == (call == 0 ? "korro" : "origin"), "preferred remotes asked out of order");
      return;
    }
    // Calls 0 to 2 are fixed, so call 3 asks for the first listed name. With two names, calls 3
    // and 4 pass and call 5 fails here, before the index below could run past the list.
    check(call - 3 < remoteNames_.size(), "more than 3 + N git runs");
    check(args[2] == remoteNames_[call - 3], "listed remotes asked out of order");
  }

  // Held by reference, so the decoded input must outlive the runner.
  const Input& in_;
  size_t gitRuns_ = 0;
  int sshRuns_ = 0;
  bool detected_ = false;
  std::vector<std::string> remoteNames_;
};

base::MapEnvironment environmentFor(const Input& in) {
  base::MapEnvironment env;
  // A null value leaves the variable unset, which keeps unset distinct from set but empty.
  auto put = [&env](const char* name, const char* value) {
    if (value) env.set(name, value);
  };
  put("KORRO_COMPLETION_DESCRIPTIONS", envValue(in.control[0]));
  put("CLI_COMPLETION_DESCRIPTIONS", envValue(in.control[0] >> 3));
  put("KORRO_ACTIVE_HELP", envValue(in.control[1]));
  put("CLI_ACTIVE_HELP", envValue(in.control[1] >> 3));
  return env;
}

bool isFalseText(const char* v) {
  std::string_view t = v ? v : "";
  return t == "0" || t == "f" || t == "F" || t == "FALSE" || t == "false" || t == "False";
}

// Needs at least one argument. An unset or empty KORRO_ variable falls back to the CLI_ one:
// control[0] = 0x10 gives unset and "0", so descriptions are off, while 0x13 gives "1" and "0",
// and the "1" wins.
bool descriptionsOff(const Input& in) {
  if (in.args[0] == "__completeNoDesc") return true;
  const char* own = envValue(in.control[0]);
  return isFalseText(own && *own ? own : envValue(in.control[0] >> 3));
}

bool startsOrEndsWithSpace(std::string_view line) {
  if (line.empty()) return false;
  size_t pos = 0;
  if (base::isSpace(base::decodeRune(line, pos))) return true;
  // The last character: step back over UTF-8 continuation bytes.
  size_t last = line.size() - 1;
  while (last > 0 && (static_cast<unsigned char>(line[last]) & 0xC0) == 0x80) --last;
  pos = last;
  char32_t r = base::decodeRune(line, pos);
  // The rune counts only if decoding it consumed the line to its end; otherwise the tail is not
  // one whole character.
  return pos == line.size() && base::isSpace(r);
}

void checkCompletionAnswer(const Input& in, const std::string& out, const std::string& err) {
  check(!out.empty() && out.back() == '\n', "completion answer does not end with a line feed");
  // The search starts before the final line feed, to find the one that ends the previous line. For
  // "a\n:4\n" it finds index 1, so the directive starts at 2 and is ":4".
  size_t lastStart = out.rfind('\n', out.size() - 2);
  lastStart = lastStart == std::string::npos ? 0 : lastStart + 1;
  std::string_view directive(out.data() + lastStart, out.size() - 1 - lastStart);
  // The size limit leaves one or two digits, so the sum below cannot overflow.
  check(directive.size() >= 2 && directive.size() <= 3 && directive[0] == ':',
        "last answer line is not a directive");
  int value = 0;
  for (char c : directive.substr(1)) {
    check(c >= '0' && c <= '9', "directive is not decimal");
    value = value * 10 + (c - '0');
  }
  check(value < 64, "directive of 64 or more");
  bool noTabs = descriptionsOff(in);
  // This part is empty or ends in a line feed, so each search in the loop finds one and nl + 1
  // stays within the view.
  std::string_view candidates(out.data(), lastStart);
  while (!candidates.empty()) {
    size_t nl = candidates.find('\n');
    std::string_view line = candidates.substr(0, nl);
    check(!startsOrEndsWithSpace(line), "candidate starts or ends with white space");
    check(!line.empty(), "empty candidate line");
    check(!noTabs || line.find('\t') == std::string_view::npos,
          "description shown although descriptions are off");
    candidates.remove_prefix(nl + 1);
  }
  check(err.find("Completion ended with directive: ") != std::string::npos,
        "completion status line missing on standard error");
}

void checkOutcome(const Input& in, int status, const std::string& out, const std::string& err) {
  check(status == 0 || status == 1, "exit status other than 0 or 1");
  bool request =
      !in.args.empty() && (in.args[0] == "__complete" || in.args[0] == "__completeNoDesc");
  // A request word with nothing after it is no full request and gets the general checks below.
  if (request && in.args.size() >= 2) {
    check(status == 0, "completion request failed");
    checkCompletionAnswer(in, out, err);
    return;
  }
  if (status == 1) {
    check(!out.empty() && out.back() == '\n', "failure output does not end with a line feed");
    // The failure text must appear on both streams: if standard output is "x\n", standard error
    // must begin with "Error: x\n".
    check(err.starts_with("Error: " + out), "standard output is not the error text");
  }
}

void exitCalled(int) {
  violation("the program tried to end the process on its own");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The static initializer runs once per process, so the commands are registered once and the tree
  // is shared by all inputs.
  static bool ready = [] {
    cmd::registerCommands();
    base::setExitHook(exitCalled);
    return true;
  }();
  (void)ready;
  Input in = decode(data, size);
  base::MapEnvironment env = environmentFor(in);
  StandInRunner runner(in);
  base::StringWriter out, err;
  // The program reaches its surroundings through these global pointers, which here point at locals
  // of this call.
  base::setEnvironment(&env);
  base::setOutput(&out, &err);
  proc::setRunner(&runner);

  int status = cmd::Execute(in.args);

  // The pointers are cleared before the locals go out of scope, so none dangles into the next
  // input.
  proc::setRunner(nullptr);
  base::setOutput(nullptr, nullptr);
  base::setEnvironment(nullptr);
  checkOutcome(in, status, out.text, err.text);
  return 0;
}
