// The Windows program lookup over a made-up directory tree; runs on every build.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "base/env.hpp"
#include "proc/win_lookup.hpp"

namespace {

using proc::win::findProgram;

// Files by absolute path, compared without regard to case like NTFS; relative
// paths are taken from the current directory C:\work.
class FakeFileSystem : public proc::win::FileSystem {
 public:
  explicit FakeFileSystem(std::vector<std::string> files) {
    for (const std::string& f : files) files_.insert(resolve(f));
  }
  bool isFile(const std::string& path) const override { return files_.count(resolve(path)) > 0; }
  bool sameFile(const std::string& a, const std::string& b) const override {
    return isFile(a) && resolve(a) == resolve(b);
  }

 private:
  static std::string resolve(std::string path) {
    for (char& c : path) {
      if (c == '/') c = '\\';
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (path.rfind(".\\", 0) == 0) path.erase(0, 2);
    if (!proc::win::isAbsolutePath(path)) path = "c:\\work\\" + path;
    return path;
  }
  std::set<std::string> files_;
};

const char kNotFound[] = "exec: \"ssh\": executable file not found in %PATH%";
const char kRefused[] = "exec: \"ssh\": cannot run executable found relative to current directory";

struct LookupCase {
  const char* name;
  std::vector<std::string> files;
  std::map<std::string, std::string, std::less<>> env;
  std::string expected;  // the path found, or the error text
};

// Keeps CTest's test names short: without it gtest prints the raw bytes.
void PrintTo(const LookupCase& c, std::ostream* os) {
  *os << c.name;
}

class LookupTest : public testing::TestWithParam<LookupCase> {};

TEST_P(LookupTest, FindsOrRefuses) {
  const LookupCase& c = GetParam();
  FakeFileSystem fs(c.files);
  base::MapEnvironment env(c.env);
  base::Result<std::string> found = findProgram("ssh", env, fs);
  EXPECT_EQ(found ? found.value() : found.error().message(), c.expected);
}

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
                   "\\\\server\\tools\\ssh.exe"}),
    [](const testing::TestParamInfo<LookupCase>& info) { return info.param.name; });

TEST(PathExtensionsTest, FromPathext) {
  using proc::win::pathExtensions;
  using V = std::vector<std::string>;
  EXPECT_EQ(pathExtensions(std::nullopt), (V{".com", ".exe", ".bat", ".cmd"}));
  EXPECT_EQ(pathExtensions(""), (V{".com", ".exe", ".bat", ".cmd"}));
  EXPECT_EQ(pathExtensions("EXE;.Bat"), (V{".exe", ".bat"}));
  EXPECT_EQ(pathExtensions(";.COM;;exe;"), (V{".com", ".exe"}));
  EXPECT_EQ(pathExtensions(";"), V{});
}

TEST(SplitPathListTest, QuotesProtectSemicolonsAndAreRemoved) {
  using proc::win::splitPathList;
  using V = std::vector<std::string>;
  EXPECT_EQ(splitPathList(""), V{});
  EXPECT_EQ(splitPathList("a;;b;"), (V{"a", "", "b", ""}));
  EXPECT_EQ(splitPathList("\"C:\\x;y\";z"), (V{"C:\\x;y", "z"}));
  EXPECT_EQ(splitPathList("C:\\Pro\"gram Fi\"les"), (V{"C:\\Program Files"}));
  EXPECT_EQ(splitPathList("\"unclosed;still one"), (V{"unclosed;still one"}));
}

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
