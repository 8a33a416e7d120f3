// UTF-8 <-> UTF-16; runs on every build (a wchar_t holds one UTF-16 unit).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/wide.hpp"

namespace {

TEST(WideTest, RoundTripsEveryPlane) {
  const std::string texts[] = {"", "acme/web", "é", "€", "日本", "😀 x 😀", std::string("a\0b", 3)};
  for (const std::string& text : texts) EXPECT_EQ(base::toUtf8(base::toWide(text)), text);
  EXPECT_EQ(base::toWide("😀"), (std::wstring{wchar_t(0xD83D), wchar_t(0xDE00)}));
  EXPECT_EQ(base::toWide("é€"), (std::wstring{wchar_t(0xE9), wchar_t(0x20AC)}));
}

TEST(WideTest, InvalidInputBecomesReplacementCharacter) {
  EXPECT_EQ(base::toWide("a\xff"
                         "b"),
            (std::wstring{L'a', wchar_t(0xFFFD), L'b'}));
  EXPECT_EQ(base::toWide("\xed\xa0\x80"), std::wstring(3, wchar_t(0xFFFD)));  // encoded surrogate
  // Unpaired surrogates: a lone high one at the end, a lone low one, a high one
  // followed by a non-surrogate.
  EXPECT_EQ(base::toUtf8(std::wstring{wchar_t(0xD83D)}), "\xef\xbf\xbd");
  EXPECT_EQ(base::toUtf8(std::wstring{wchar_t(0xDE00), L'x'}), "\xef\xbf\xbdx");
  EXPECT_EQ(base::toUtf8(std::wstring{wchar_t(0xD83D), L'x'}), "\xef\xbf\xbdx");
}

TEST(WideTest, ArgsWithoutProgramName) {
  std::wstring prog = L"korro.exe", a = L"build", b = L"acme/\u00e9";
  wchar_t* argv[] = {prog.data(), a.data(), b.data(), nullptr};
  EXPECT_EQ(base::wideArgs(3, argv), (std::vector<std::string>{"build", "acme/é"}));
  EXPECT_EQ(base::wideArgs(0, argv), std::vector<std::string>{});
}

}  // namespace
