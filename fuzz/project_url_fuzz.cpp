// Fuzzes the parsing of a remote's URL into a project path. The input is the
// remote's name, a NUL byte and git's answer (without the NUL: the name "x").
// Checked on every input: a project is always cut out of the URL itself, white
// space around git's answer never matters, and a refusal names the right cause.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "base/text.hpp"
#include "cmd/root.hpp"

namespace {

void check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "invariant violated: %s\n", what);
  std::abort();
}

bool sameOutcome(const base::Result<std::string>& a, const base::Result<std::string>& b) {
  if (a.ok() != b.ok()) return false;
  return a.ok() ? a.value() == b.value() : a.error().message() == b.error().message();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  size_t nul = input.find('\0');
  std::string remote = nul == std::string_view::npos ? "x" : std::string(input.substr(0, nul));
  std::string_view raw = nul == std::string_view::npos ? input : input.substr(nul + 1);

  base::Result<std::string> parsed = cmd::projectFromUrl(remote, raw);
  std::string_view url = base::trimSpace(raw);
  std::string host(cmd::serviceHost());

  std::string padded = " \t\n\r" + std::string(raw) + "\n\u3000 ";
  check(sameOutcome(parsed, cmd::projectFromUrl(remote, padded)),
        "white space around the URL changed the outcome");

  if (parsed.ok()) {
    const std::string& project = parsed.value();
    check(url.find(host) != std::string_view::npos, "project from a URL without the host");
    check(url.ends_with(project) || url.ends_with(project + ".git"),
          "project is not the end of the URL");
    check(url.size() >= project.size() + host.size(), "project overlaps the host");
    return 0;
  }
  const std::string& message = parsed.error().message();
  if (url.find(host) == std::string_view::npos) {
    check(message == "remote " + remote + " doesn't point to " + host, "wrong-host message");
  } else {
    check(message == "could not parse korro project from remote URL: " + std::string(url),
          "parse error message");
    check(!url.starts_with("git@" + host + ":"), "scp-style URL refused");
  }
  return 0;
}
