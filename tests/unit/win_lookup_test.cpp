// The Windows program lookup over a made-up directory tree; runs on every build.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/env.hpp"
#include "proc/win_lookup.hpp"

namespace {

using proc::win::findProgram;

// Files by absolute path, compared without regard to case like NTFS, with the
// dots and blanks at the end of a name dropped as Windows drops them. Relative
// paths are taken from the current directory C:\work; "D:name" from drive D's
// own current directory, D:\cwd.
class FakeFileSystem : public proc::win::FileSystem {
 public:
  // Stores each path through resolve, the same step every query goes through, so the files of a
  // case may be spelled in any case or with either slash and still match.
  explicit FakeFileSystem(std::vector<std::string> files) {
    for (const std::string& f : files) files_.insert(resolve(f));
  }
  bool isFile(const std::string& path) const override { return files_.count(resolve(path)) > 0; }
  // It is enough to ask whether `a` exists: when both paths resolve to one key, `b` names the same
  // stored file. In this tree "bin\ssh.exe" and "C:\work\bin\ssh.exe" are one file, which is how a
  // relative hit can be matched with a later absolute one.
  bool sameFile(const std::string& a, const std::string& b) const override {
    return isFile(a) && resolve(a) == resolve(b);
  }

 private:
  // Turns any spelling of a path into the single key kept in files_. The order matters: slashes
  // and case are settled first, because the tests for ".\", an absolute path and the drive "c:"
  // below look for backslashes and lower case. So "./SSH.EXE." becomes ".\ssh.exe", then
  // "ssh.exe", and at last "c:\work\ssh.exe".
  static std::string resolve(std::string path) {
    for (char& c : path) {
      if (c == '/') c = '\\';
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    while (!path.empty() && (path.back() == '.' || path.back() == ' ')) path.pop_back();
    // Only one leading ".\" is taken off. Inner "." and ".." components are not folded, so cases
    // must not depend on them.
    if (path.rfind(".\\", 0) == 0) path.erase(0, 2);
    if (proc::win::isAbsolutePath(path)) return path;
    // A drive without a root comes here because isAbsolutePath has turned it down. "D:ssh.exe"
    // gives "d:\cwd\ssh.exe", so a file stored as "D:\ssh.exe" is not found by it, while
    // "C:ssh.exe" lands in C:\work.
    if (path.size() >= 2 && path[1] == ':') {
      std::string drive = path.substr(0, 2);
      return (drive == "c:" ? "c:\\work\\" : drive + "\\cwd\\") + path.substr(2);
    }
    return "c:\\work\\" + path;
  }
  // Holds resolved keys only; a path put in or looked up without resolve would miss.
  std::set<std::string> files_;
};

// The whole message is compared, program name included, so both texts are tied to the "ssh" that
// FindsOrRefuses looks up.
const char kNotFound[] = "exec: \"ssh\": executable file not found in %PATH%";
const char kRefused[] = "exec: \"ssh\": cannot run executable found relative to current directory";

struct LookupCase {
  // Becomes part of the gtest test name, so it must be unique in the suite and made of letters,
  // digits and underscores.
  const char* name;
  std::vector<std::string> files;
  // A missing key and an empty value are different inputs: an empty
  // NoDefaultCurrentDirectoryInExePath still counts as set, while an empty PATHEXT gives the same
  // extensions as none at all.
  std::map<std::string, std::string, std::less<>> env;
  std::string expected;  // the path found, or the error text
};

// Keeps CTest's test names short: without it gtest prints the raw bytes.
void PrintTo(const LookupCase& c, std::ostream* os) {
  *os << c.name;
}

class LookupTest : public testing::TestWithParam<LookupCase> {};

// Each case gets its own tree and environment, so neither the machine's files nor its real PATH
// can change the outcome.
TEST_P(LookupTest, FindsOrRefuses) {
  const LookupCase& c = GetParam();
  FakeFileSystem fs(c.files);
  base::MapEnvironment env(c.env);
  base::Result<std::string> found = findProgram("ssh", env, fs);
  // One comparison covers both outcomes: a lookup that fails for the wrong reason is caught, as is
  // a path where an error was due. Unlike the fake tree, it is sensitive to case, so the path
  // found must keep the spelling of the PATH entry and carry the lowered extension.
  EXPECT_EQ(found ? found.value() : found.error().message(), c.expected);
}

// The refusals share one rule. A hit through the current directory or a relative entry is
// remembered while the search goes on, and an absolute entry redeems it only by leading to the
// same file. With PATH "bin;C:\a" the hit in bin is refused whether C:\a holds another ssh.exe or
// none; with "bin;C:\work\bin" the absolute path is returned.
INSTANTIATE_TEST_SUITE_P(
    Rules, LookupTest,
    testing::Values(
        LookupCase{"first_entry_wins",
                   {"C:\\a\\ssh.exe", "C:\\b\\ssh.exe"},
                   {{"PATH", "C:\\a;C:\\b"}},
                   "C:\\a\\ssh.exe"},
        LookupCase{"com_before_exe_by_default",
                   {"C:\\a\\ssh.exe", "C:\\a\\ssh.com"},
                   {{"PATH", "C:\\a"}},
                   "C:\\a\\ssh.com"},
        LookupCase{"pathext_lowered_and_dotted",
                   {"C:\\a\\ssh.com", "C:\\a\\ssh.bat"},
                   {{"PATH", "C:\\a"}, {"PATHEXT", "EXE;.Bat"}},
                   "C:\\a\\ssh.bat"},
        // Every letter is lowered, the last of the alphabet too.
        LookupCase{"pathext_lowered_from_a_to_z",
                   {"C:\\a\\ssh.az"},
                   {{"PATH", "C:\\a"}, {"PATHEXT", ".AZ"}},
                   "C:\\a\\ssh.az"},
        LookupCase{"empty_pathext_means_default",
                   {"C:\\a\\ssh.cmd"},
                   {{"PATH", "C:\\a"}, {"PATHEXT", ""}},
                   "C:\\a\\ssh.cmd"},
        LookupCase{"pathext_without_extensions_tries_the_bare_name",
                   {"C:\\a\\ssh"},
                   {{"PATH", "C:\\a"}, {"PATHEXT", ";;"}},
                   "C:\\a\\ssh"},
        LookupCase{"bare_name_not_tried_with_extensions",
                   {"C:\\a\\ssh", "C:\\b\\ssh.exe"},
                   {{"PATH", "C:\\a;C:\\b"}},
                   "C:\\b\\ssh.exe"},
        LookupCase{"quoted_entry_may_hold_semicolons",
                   {"C:\\x;y\\ssh.exe"},
                   {{"PATH", "\"C:\\x;y\";C:\\z"}},
                   "C:\\x;y\\ssh.exe"},
        LookupCase{"empty_entries_skipped",
                   {"C:\\a\\ssh.exe", "C:\\work\\ssh.exe"},
                   {{"PATH", ";;C:\\a"}, {"NoDefaultCurrentDirectoryInExePath", "1"}},
                   "C:\\a\\ssh.exe"},
        LookupCase{"trailing_separator_on_entry",
                   {"C:\\a\\ssh.exe"},
                   {{"PATH", "C:\\a\\"}},
                   "C:\\a\\ssh.exe"},
        LookupCase{"nothing_anywhere", {}, {{"PATH", "C:\\a"}}, kNotFound},
        LookupCase{"no_path_at_all", {"C:\\a\\ssh.exe"}, {}, kNotFound},
        LookupCase{"other_extension_not_in_pathext",
                   {"C:\\a\\ssh.com"},
                   {{"PATH", "C:\\a"}, {"PATHEXT", ".exe"}},
                   kNotFound},
        LookupCase{"current_directory_shadows_path",
                   {"C:\\work\\ssh.exe", "C:\\a\\ssh.exe"},
                   {{"PATH", "C:\\a"}},
                   kRefused},
        LookupCase{"current_directory_only", {"C:\\work\\ssh.exe"}, {{"PATH", "C:\\a"}}, kRefused},
        LookupCase{"current_directory_is_the_path_entry",
                   {"C:\\work\\ssh.exe"},
                   {{"PATH", "C:\\work"}},
                   "C:\\work\\ssh.exe"},
        LookupCase{"opt_out_skips_current_directory",
                   {"C:\\work\\ssh.exe", "C:\\a\\ssh.exe"},
                   {{"PATH", "C:\\a"}, {"NoDefaultCurrentDirectoryInExePath", ""}},
                   "C:\\a\\ssh.exe"},
        LookupCase{"opt_out_with_only_current_directory",
                   {"C:\\work\\ssh.exe"},
                   {{"PATH", "C:\\a"}, {"NoDefaultCurrentDirectoryInExePath", ""}},
                   kNotFound},
        LookupCase{"relative_entry_refused_even_after_absolute_miss",
                   {"C:\\work\\bin\\ssh.exe"},
                   {{"PATH", "bin;C:\\a"}, {"NoDefaultCurrentDirectoryInExePath", ""}},
                   kRefused},
        LookupCase{"relative_entry_then_other_absolute_file",
                   {"C:\\work\\bin\\ssh.exe", "C:\\a\\ssh.exe"},
                   {{"PATH", "bin;C:\\a"}, {"NoDefaultCurrentDirectoryInExePath", ""}},
                   kRefused},
        LookupCase{"relative_entry_then_same_file_absolute",
                   {"C:\\work\\bin\\ssh.exe"},
                   {{"PATH", "bin;C:\\work\\bin"}, {"NoDefaultCurrentDirectoryInExePath", ""}},
                   "C:\\work\\bin\\ssh.exe"},
        LookupCase{"unc_entry_is_absolute",
                   {"\\\\server\\tools\\ssh.exe"},
                   {{"PATH", "\\\\server\\tools"}},
                   "\\\\server\\tools\\ssh.exe"},
        // "D:" is drive D's current directory, so its root is not searched, and
        // what is found there is found through a relative entry.
        LookupCase{
            "bare_drive_entry_is_not_the_drive_root", {"D:\\ssh.exe"}, {{"PATH", "D:"}}, kNotFound},
        LookupCase{"bare_drive_entry_is_relative",
                   {"D:\\cwd\\ssh.exe", "C:\\a\\ssh.exe"},
                   {{"PATH", "D:;C:\\a"}},
                   kRefused},
        LookupCase{"dot_in_directory_name_is_no_extension",
                   {"C:\\tools.d\\ssh", "C:\\tools.d\\ssh.exe"},
                   {{"PATH", "C:\\tools.d"}},
                   "C:\\tools.d\\ssh.exe"},
        // Windows opens ssh.bat for "ssh.bat." or "ssh.bat "; the path found
        // must say so, or the file would not be known as a batch file.
        LookupCase{"pathext_trailing_dot_gives_the_file_opened",
                   {"C:\\a\\ssh.bat"},
                   {{"PATH", "C:\\a"}, {"PATHEXT", ".BAT."}},
                   "C:\\a\\ssh.bat"},
        LookupCase{"pathext_trailing_blanks_and_dots_give_the_file_opened",
                   {"C:\\a\\ssh.cmd"},
                   {{"PATH", "C:\\a"}, {"PATHEXT", ".exe;.CMD .;"}},
                   "C:\\a\\ssh.cmd"}),
    [](const testing::TestParamInfo<LookupCase>& info) { return info.param.name; });

// Checks the list by itself, apart from the search: entries are lowered, get a dot if they lack
// one, and keep their order, which decides which file wins within a directory.
TEST(PathExtensionsTest, FromPathext) {
  using proc::win::pathExtensions;
  using V = std::vector<std::string>;
  EXPECT_EQ(pathExtensions(std::nullopt), (V{".com", ".exe", ".bat", ".cmd"}));
  EXPECT_EQ(pathExtensions(""), (V{".com", ".exe", ".bat", ".cmd"}));
  EXPECT_EQ(pathExtensions("EXE;.Bat"), (V{".exe", ".bat"}));
  EXPECT_EQ(pathExtensions(";.COM;;exe;"), (V{".com", ".exe"}));
  // Separators alone are not the same as an empty value: the list is empty rather than the
  // default, and the lookup then tries the bare name.
  EXPECT_EQ(pathExtensions(";"), V{});
}

TEST(SplitPathListTest, QuotesProtectSemicolonsAndAreRemoved) {
  using proc::win::splitPathList;
  using V = std::vector<std::string>;
  EXPECT_EQ(splitPathList(""), V{});
  // Empty entries are kept, the one after the last semicolon too; leaving them out is the job of
  // the lookup, as the case empty_entries_skipped shows. Only an empty list gives no entries at
  // all.
  EXPECT_EQ(splitPathList("a;;b;"), (V{"a", "", "b", ""}));
  EXPECT_EQ(splitPathList("\"C:\\x;y\";z"), (V{"C:\\x;y", "z"}));
  // A quote may open or close in the middle of an entry; it only switches the protection of
  // semicolons and never ends the entry.
  EXPECT_EQ(splitPathList("C:\\Pro\"gram Fi\"les"), (V{"C:\\Program Files"}));
  EXPECT_EQ(splitPathList("\"unclosed;still one"), (V{"unclosed;still one"}));
}

TEST(WithoutTrailingDotsAndBlanksTest, OnlyTheLastComponent) {
  using proc::win::withoutTrailingDotsAndBlanks;
  // In "D:." the colon ends the directory part just as a backslash does, so the name is a lone dot
  // and stays.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"C:\\a\\ssh.bat", "C:\\a\\ssh.bat"},
      {"C:\\a\\ssh.bat.", "C:\\a\\ssh.bat"},
      {"C:\\a\\ssh.bat . .", "C:\\a\\ssh.bat"},
      {"ssh.", "ssh"},
      {"C:\\a.\\ssh", "C:\\a.\\ssh"},  // a directory's dots are not the name's
      {"C:\\a\\..", "C:\\a\\.."},      // nothing left of the name: unchanged
      {"C:\\a\\ . ", "C:\\a\\ . "},
      {"D:.", "D:."},
      {"", ""},
  };
  for (const auto& [path, expected] : cases) {
    // The path is added to the message since all rows share this one line.
    EXPECT_EQ(withoutTrailingDotsAndBlanks(path), expected) << path;
  }
}

// Absolute means a drive letter, colon and separator, or two leading separators. "C:bin" depends
// on the current directory of the drive and "\bin" on the current drive, so both count as
// relative. FakeFileSystem::resolve calls the same function, so a change here also shifts what the
// lookup cases see.
TEST(IsAbsolutePathTest, DriveRootOrUnc) {
  using proc::win::isAbsolutePath;
  EXPECT_TRUE(isAbsolutePath("C:\\bin"));
  EXPECT_TRUE(isAbsolutePath("c:/bin"));
  EXPECT_TRUE(isAbsolutePath("\\\\server\\share"));
  EXPECT_TRUE(isAbsolutePath("//server/share"));
  EXPECT_FALSE(isAbsolutePath("C:bin"));
  EXPECT_FALSE(isAbsolutePath("\\bin"));
  EXPECT_FALSE(isAbsolutePath("bin"));
  EXPECT_FALSE(isAbsolutePath(".\\bin"));
}

}  // namespace
