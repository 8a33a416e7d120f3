// The installer's PATH edits: adding korro's folder and removing it again must
// give back the value byte for byte, whatever else the value holds.
#include <gtest/gtest.h>

#include <string>

#include "path_entries.hpp"

namespace {

using pathedit::withFolder;
using pathedit::withoutFolder;

// Checks the pure string edits behind the PATH change: withFolder appends an entry, withoutFolder
// takes it out, and folderProblem decides which folders may be entries at all. The central rule is
// the round trip: removing after adding must restore the old value exactly, including empty
// entries and a final semicolon. The tables use the short folder K so that each separator can be
// followed by eye.
const std::wstring kFolder = LR"(C:\Users\Ann\AppData\Local\Programs\korro)";

// Values a user's PATH may hold, none naming korro's folder.
const std::wstring kUserPaths[] = {
    L"",
    L";",
    L";;",
    LR"(C:\bin)",
    LR"(C:\bin;)",
    LR"(C:\bin;;D:\tools)",
    LR"(;C:\bin)",
    LR"(%USERPROFILE%\bin;%LOCALAPPDATA%\Microsoft\WindowsApps;)",
    LR"(C:\Program Files\Git\cmd;C:\Users\Ann\AppData\Local\Programs\korro-old)",
    L"C:\\caf\u00e9;\U0001F600",
};

TEST(PathEntriesTest, AddThenRemoveGivesBackTheValue) {
  for (const std::wstring& path : kUserPaths) {
    std::wstring added = withFolder(path, kFolder);
    // Without this, a withFolder that did nothing would pass the round trip.
    EXPECT_NE(added, path);
    EXPECT_EQ(withoutFolder(added, kFolder), path) << "added: " << testing::PrintToString(added);
  }
}

TEST(PathEntriesTest, AddsOneEntryAtTheEnd) {
  struct Case {
    std::wstring path;
    std::wstring expected;
  };
  // A final semicolon is kept final: "a" becomes "a;K" but "a;" becomes "a;K;". The two results
  // differ, so removal can tell which value it started from.
  const Case cases[] = {
      {L"", L"K"}, {L"a", L"a;K"}, {L"a;", L"a;K;"}, {L";", L";K;"}, {L"a;;b", L"a;;b;K"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(withFolder(c.path, L"K"), c.expected) << testing::PrintToString(c.path);
}

TEST(PathEntriesTest, AddingAgainChangesNothing) {
  for (const std::wstring& path : kUserPaths) {
    std::wstring once = withFolder(path, kFolder);
    EXPECT_EQ(withFolder(once, kFolder), once);
  }
  // The folder written by hand in another case, or with a final backslash.
  const std::wstring present[] = {
      LR"(a;c:\users\ann\appdata\local\programs\KORRO;b)",
      LR"(a;C:\Users\Ann\AppData\Local\Programs\korro\)",
  };
  // An entry already present is neither moved to the end nor respelled.
  for (const std::wstring& path : present) EXPECT_EQ(withFolder(path, kFolder), path);
}

TEST(PathEntriesTest, RemovesOnlyTheFolder) {
  struct Case {
    std::wstring path;
    std::wstring expected;
  };
  // Each match goes together with one separator, and empty entries stay: "a;;K;;b;" holds a,
  // empty, K, empty, b, empty, and without K it joins to "a;;;b;". Every match is removed, as in
  // "K;a;K", and case or a final backslash does not prevent one. Quotes, a leading space or
  // percent signs do.
  const Case cases[] = {
      {L"K", L""},
      {L"K;a", L"a"},
      {L"a;K;b", L"a;b"},
      {L"a;;K;;b;", L"a;;;b;"},
      {L"K;a;K", L"a"},
      {LR"(a;k\)", L"a"},
      // Names that only look alike stay.
      {L"a;K2;xK;\"K\"; K", L"a;K2;xK;\"K\"; K"},
      {L"%K%;K", L"%K%"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(withoutFolder(c.path, L"K"), c.expected) << testing::PrintToString(c.path);
  }
}

TEST(PathEntriesTest, LongValuesKeepEveryCharacter) {
  // Each entry contains the length reached so far, so no two are alike and a lost or repeated
  // piece would show.
  std::wstring path;
  while (path.size() < 40000) path += LR"(%SystemRoot%\dir)" + std::to_wstring(path.size()) + L";";
  std::wstring added = withFolder(path, kFolder);
  // The built path ends in a semicolon, so the added folder is followed by one as well.
  EXPECT_EQ(added, path + kFolder + L";");
  EXPECT_EQ(withoutFolder(added, kFolder), path);
}

TEST(PathEntriesTest, RefusesFoldersThatCannotBeEntries) {
  for (const wchar_t* folder : {LR"(D:\My Tools\korro)", LR"(d:\x\)", L"C:\\caf\u00e9\\k & ^ ! ( )",
                                LR"(C:\.git\x.y)", LR"(C:\Tools\NULL\CON2)"}) {
    // An empty result means the folder is accepted. One final backslash is allowed, as is a dot at
    // the start of a name, and NULL and CON2 merely resemble device names.
    EXPECT_FALSE(pathedit::folderProblem(folder)) << "refused: " << folder;
  }
  // The other tests add this folder, so it has to be an acceptable one.
  EXPECT_FALSE(pathedit::folderProblem(kFolder));
  // Not as written: relative, a drive root, a share, a name Windows changes
  // or forbids, or a device.
  for (const wchar_t* folder : {L"",
                                L"\\",
                                LR"(C:\a;b)",
                                LR"(C:\p%USERNAME%q\korro)",
                                L"korro",
                                LR"(C:korro)",
                                L"C:",
                                LR"(\korro)",
                                LR"(1:\korro)",
                                LR"(C:\)",
                                LR"(d:\\)",
                                LR"(\\server\share\korro)",
                                LR"(\\?\C:\korro)",
                                LR"(C:/Apps/korro)",
                                LR"(C:\Apps\.\korro)",
                                LR"(C:\Apps\..\korro)",
                                LR"(C:\Apps\korro.)",
                                LR"(C:\Apps\korro )",
                                LR"(C:\Apps\\korro)",
                                LR"(C:\k*o)",
                                LR"(C:\k?o)",
                                LR"(C:\k"o)",
                                LR"(C:\k<o)",
                                LR"(C:\k>o)",
                                LR"(C:\k|o)",
                                LR"(C:\k:o)",
                                L"C:\\k\to",
                                LR"(C:\Apps\nul)",
                                LR"(C:\Apps\COM1.txt\korro)",
                                LR"(C:\lpt9)"}) {
    // Device names are refused in any case, at any depth and with an extension, as in nul, lpt9
    // and COM1.txt.
    EXPECT_TRUE(pathedit::folderProblem(folder)) << "accepted: " << folder;
  }
}

}  // namespace
