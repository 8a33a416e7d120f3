// Finding the project from the current repository's git remotes.
#include "base/text.hpp"
#include "cmd/root.hpp"
#include "proc/runner.hpp"

namespace cmd {
namespace {

constexpr std::string_view kGitSuffix = ".git";

std::string withoutGitSuffix(std::string_view path) {
  if (path.ends_with(kGitSuffix)) path.remove_suffix(kGitSuffix.size());
  return std::string(path);
}

// Pieces of `text` between occurrences of `marker`.
size_t countPieces(std::string_view text, std::string_view marker) {
  // Starts at 1, so text without the marker counts as one piece and a result of 2 means exactly
  // one occurrence.
  size_t pieces = 1;
  for (size_t pos = text.find(marker); pos != std::string_view::npos;
       pos = text.find(marker, pos + marker.size())) {
    ++pieces;
  }
  return pieces;
}

}  // namespace

base::Result<std::string> projectFromUrl(const std::string& remote, std::string_view rawUrl) {
  std::string_view host = serviceHost();
  // Captured git output ends with a line feed, which would hide a ".git" suffix from ends_with.
  std::string_view url = base::trimSpace(rawUrl);
  if (url.find(host) == std::string_view::npos) {
    return base::Error("remote " + remote + " doesn't point to " + std::string(host));
  }
  std::string scpPrefix = serviceDestination() + ":";
  // The scp-like form: whatever follows "<destination>:" is the project, so
  // "<destination>:org/app.git" gives "org/app".
  if (url.starts_with(scpPrefix)) return withoutGitSuffix(url.substr(scpPrefix.size()));
  std::string marker = std::string(host) + "/";
  size_t at = url.find(marker);
  if (at != std::string_view::npos && countPieces(url, marker) == 2) {
    return withoutGitSuffix(url.substr(at + marker.size()));
  }
  return base::Error("could not parse korro project from remote URL: " + std::string(url));
}

base::Result<std::string> extractProject(const std::string& remote) {
  proc::Captured run = proc::runner().runCaptured("git", {"remote", "get-url", remote});
  if (run.status) return *run.status;
  return projectFromUrl(remote, run.out);
}

base::Result<std::string> getProjectFromGit() {
  // These two names take precedence over the order in which git lists the remotes. A missing
  // remote or one that points elsewhere only moves the search on; its error is dropped.
  for (const char* preferred : {"korro", "origin"}) {
    base::Result<std::string> project = extractProject(preferred);
    if (project) return project;
  }
  proc::Captured names = proc::runner().runCaptured("git", {"remote"});
  if (names.status) return base::Error("not in a git repository");
  // May try "korro" and "origin" again, which have already failed above.
  for (const std::string& name : base::splitFields(names.out)) {
    base::Result<std::string> project = extractProject(name);
    if (project) return project;
  }
  return base::Error("no git remote found pointing to " + std::string(serviceHost()) +
                     " (expected format: " + serviceDestination() + ":org/project)");
}

}  // namespace cmd
