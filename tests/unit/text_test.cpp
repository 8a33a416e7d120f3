/*
 * Pins down UTF-8 decoding and encoding, the classes of code points, quoting for output, and
 * trimming and splitting at white space. Apart from the check of the range tables and the walk
 * through mixed text, each test loops over a table of inputs and expected results. The value
 * kInvalidRune links the groups: decodeRune returns it for a malformed byte, isPrint and isSpace
 * must both reject it, and quoteRune must still write something for it. The tests share no mutable
 * state, so their order does not matter.
 */
#include "base/text.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

using base::kInvalidRune;

// Labels a failed case by its code point, since a control character or a surrogate could not be
// shown as itself. The width is a minimum: 0x1F gives U+001F and 0x1F600 gives U+1F600. Even eight
// hex digits need only 11 bytes with the prefix and the terminator, so the buffer suffices.
std::string codePoint(char32_t r) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(r));
  return text;
}

// The generated tables, seen as plain data, to check the shape binary search relies on.
namespace tables {
// Both ends are inclusive. The type has to be declared before the include below, which places the
// tables in this namespace.
struct CodePointRange {
  char32_t lo;
  char32_t hi;
};
#include "base/unicode_tables.inc"
}  // namespace tables

// Taking the array by reference keeps its length N, so the loop covers the whole table. A range
// out of order would not crash a binary search but make it miss code points.
template <size_t N>
void expectSortedDisjoint(const tables::CodePointRange (&table)[N]) {
  for (size_t i = 0; i < N; ++i) {
    EXPECT_LE(table[i].lo, table[i].hi) << "range " << i;
    if (i > 0) {
      // The + 1 also rejects neighbours that touch: after a range ending at 0x5A, one starting at
      // 0x5B fails because 0x5B < 0x5B is false. Such a pair has to be merged into one range.
      EXPECT_LT(table[i - 1].hi + 1, table[i].lo) << "ranges " << i - 1 << ", " << i;
    }
  }
}

TEST(UnicodeTables, RangesAreSortedDisjointAndNotAdjacent) {
  expectSortedDisjoint(tables::kPrintRanges);
  expectSortedDisjoint(tables::kSpaceRanges);
}

// The length is in bytes; as decoding starts at 0, it is also the position expected afterwards.
struct DecodeCase {
  std::string_view input;
  char32_t rune;
  size_t length;
};

// Each sequence read as its code point, and the code point written as it.
TEST(Utf8, DecodesAndEncodesAtTheBoundaries) {
  // The cases sit on both sides of each change of length: 0x7F and 0x80, 0x7FF and 0x800, 0xFFFF
  // and 0x10000. For example, c2 80 carries the bits 2 << 6, which is 0x80, the smallest value
  // allowed two bytes.
  const DecodeCase cases[] = {
      {"A", U'A', 1},
      {"\x7f", 0x7F, 1},
      {"\xc2\x80", 0x80, 2},
      {"\xdf\xbf", 0x7FF, 2},
      {"é", U'é', 2},
      {"\xe0\xa0\x80", 0x800, 3},
      {"日", U'日', 3},
      {"\xed\x9f\xbf", 0xD7FF, 3},  // just below the surrogates
      {"\xee\x80\x80", 0xE000, 3},  // just above them
      {"\xef\xbf\xbf", 0xFFFF, 3},
      {"\xf0\x90\x80\x80", 0x10000, 4},
      {"😀", 0x1F600, 4},
      {"\xf4\x8f\xbf\xbf", 0x10FFFF, 4},
  };
  for (const auto& c : cases) {
    size_t pos = 0;
    EXPECT_EQ(base::decodeRune(c.input, pos), c.rune) << testing::PrintToString(c.input);
    EXPECT_EQ(pos, c.length) << testing::PrintToString(c.input);
    // The reverse direction holds because each input above is the shortest form of its code point;
    // an overlong form could not be listed here.
    EXPECT_EQ(base::encodeUtf8(c.rune), c.input) << testing::PrintToString(c.input);
  }
}

TEST(DecodeRune, InvalidSequencesYieldInvalidRuneAndAdvanceOneByte) {
  // Literals are split before an A because a hex escape takes every hex digit that follows: \xc3A
  // would be read as a single escape.
  const std::string_view cases[] = {
      "\x80",                  // continuation byte without a lead
      "\xbf",                  //
      "\xc0\x80",              // overlong two-byte forms
      "\xc1\xbf",              //
      "\xe0\x9f\xbf",          // overlong three-byte form
      "\xf0\x8f\xbf\xbf",      // overlong four-byte form
      "\xed\xa0\x80",          // surrogates
      "\xed\xbf\xbf",          //
      "\xf4\x90\x80\x80",      // above U+10FFFF
      "\xf5\x80\x80\x80",      //
      "\xf8\x88\x80\x80\x80",  // five-byte form
      "\xfe",                  //
      "\xff",                  //
      "\xc3",                  // truncated at the end
      "\xe6\x97",              //
      "\xf0\x9f\x98",          //
      "\xc3"
      "A",  // a lead followed by no continuation
      "\xe6\x97"
      "A",  //
      "\xf0\x9f\x98"
      "A",  //
  };
  for (const auto input : cases) {
    size_t pos = 0;
    EXPECT_EQ(base::decodeRune(input, pos), kInvalidRune) << testing::PrintToString(input);
    EXPECT_EQ(pos, 1u) << testing::PrintToString(input);
  }
}

TEST(DecodeRune, WalksMixedTextAndStopsAtTheEnd) {
  const std::string_view text =
      "a\xff"
      "é\xe6\x97"
      "b";
  // Seven bytes give six runes: é uses two, while e6 97, cut short by the b, yields one invalid
  // rune per byte.
  const std::vector<char32_t> expected = {U'a',         kInvalidRune, U'é',
                                          kInvalidRune, kInvalidRune, U'b'};
  std::vector<char32_t> runes;
  size_t pos = 0;
  while (pos < text.size()) runes.push_back(base::decodeRune(text, pos));
  EXPECT_EQ(runes, expected);
  // The end gives the same value as a malformed byte, but the position stays put. A loop must
  // therefore test the position, as the one above does, or it would never finish.
  EXPECT_EQ(base::decodeRune(text, pos), kInvalidRune);
  EXPECT_EQ(pos, text.size());
}

struct ClassCase {
  char32_t rune;
  bool expected;
};

TEST(IsPrint, FollowsGeneralCategories) {
  // Among white space only U+0020 counts as printable; U+00A0, U+2028 and U+3000 do not. U+FFFD is
  // printable and kInvalidRune is not, so the two must remain different values.
  const ClassCase cases[] = {
      {U' ', true},    {U'~', true},     {0x1F, false},    {0x7F, false},     {0x85, false},
      {0xA0, false},   {0xA1, true},     {0xAD, false},  // soft hyphen: Cf
      {0x300, true},   {0x378, false},   {0x2028, false},  {0x200B, false},   {0x3000, false},
      {0x4E00, true},  {0x9FFF, true},   {0xAC00, true},   {0xD7A3, true},    {0xD800, false},
      {0xE000, false}, {0xFEFF, false},  {0xFFFD, true},   {0x1F600, true},   {0x20000, true},
      {0x2A6DF, true}, {0xE0001, false}, {0xF0000, false}, {0x10FFFF, false}, {kInvalidRune, false},
  };
  for (const auto& c : cases) EXPECT_EQ(base::isPrint(c.rune), c.expected) << codePoint(c.rune);
}

TEST(IsSpace, FollowsWhiteSpaceProperty) {
  // White space is independent of being printable: U+00A0 is a space here yet fails isPrint.
  // U+180E, U+200B and U+FEFF look blank or invisible but lack the property.
  const ClassCase cases[] = {
      {U' ', true},    {U'\t', true},         {U'\n', true},  {U'\v', true},   {U'\f', true},
      {U'\r', true},   {0x1C, false},         {0x85, true},   {0xA0, true},    {0x1680, true},
      {0x180E, false}, {0x2000, true},        {0x200A, true}, {0x200B, false}, {0x2028, true},
      {0x2029, true},  {0x202F, true},        {0x205F, true}, {0x3000, true},  {0xFEFF, false},
      {U'x', false},   {kInvalidRune, false},
  };
  for (const auto& c : cases) EXPECT_EQ(base::isSpace(c.rune), c.expected) << codePoint(c.rune);
}

struct QuoteCase {
  std::string_view input;
  std::string_view expected;
};

TEST(Quote, EscapesWhatIsNotPrintable) {
  const QuoteCase cases[] = {
      {"", R"("")"},
      {"shel", R"("shel")"},
      {"it's a \"test\" \\ ok", R"("it's a \"test\" \\ ok")"},
      {"é 日本 😀 ½", R"("é 日本 😀 ½")"},
      {"\a\b\f\n\r\t\v", R"("\a\b\f\n\r\t\v")"},
      {std::string_view("\x00\x1b[0m", 5), R"("\x00\x1b[0m")"},
      {"del\x7f", R"("del\x7f")"},                // the last code point with a two-digit escape
      {"\xc2\x80\xc2\x9f", R"("\u0080\u009f")"},  // C1 controls: the first four-digit ones
      {"\xc2\x85 \xc2\xa0 \xc2\xad", R"("\u0085 \u00a0 \u00ad")"},
      {"zero\xe2\x80\x8bwidth", R"("zero\u200bwidth")"},
      {"\xef\xbb\xbf\xee\x80\x80\xe3\x80\x80", R"("\ufeff\ue000\u3000")"},
      {"\xcd\xb8", R"("\u0378")"},      // unassigned
      {"\xef\xbf\xbf", R"("\uffff")"},  // the last code point with a four-digit escape
      // U+10000 is printable; U+1000C, unassigned, is the first eight-digit escape.
      {"\xf0\x90\x80\x80\xf0\x90\x80\x8c", "\"\xf0\x90\x80\x80\\U0001000c\""},
      {"\xf3\xa0\x80\x81\xf3\xb0\x80\x80\xf4\x8f\xbf\xbf", R"("\U000e0001\U000f0000\U0010ffff")"},
  };
  for (const auto& c : cases) EXPECT_EQ(base::quote(c.input), c.expected);
}

TEST(Quote, EscapesEachInvalidByte) {
  // Escaping goes byte by byte because decodeRune advances one byte on failure: ed a0 80 gives
  // three escapes. In the last case decoding recovers after the broken e6 97, and the complete e6
  // 97 a5 comes out as 日.
  const QuoteCase cases[] = {
      {"\xff", R"("\xff")"},
      {"a\xc3", R"("a\xc3")"},
      {"\xc0\xaf", R"("\xc0\xaf")"},
      {"\xed\xa0\x80", R"("\xed\xa0\x80")"},
      {"\xf4\x90\x80\x80", R"("\xf4\x90\x80\x80")"},
      {"\xe6\x97"
       "x\xe6\x97\xa5",
       R"("\xe6\x97x日")"},
  };
  for (const auto& c : cases) EXPECT_EQ(base::quote(c.input), c.expected);
}

TEST(QuoteRune, UsesSingleQuotes) {
  const struct {
    char32_t rune;
    std::string_view expected;
  } cases[] = {
      {U'x', "'x'"},
      {U'\'', R"('\'')"},
      {U'"', R"('"')"},
      {U'\\', R"('\\')"},
      {U'\n', R"('\n')"},
      {0, R"('\x00')"},
      {0x1B, R"('\x1b')"},
      {0x7F, R"('\x7f')"},
      {U'é', "'é'"},
      {0x1F600, "'😀'"},
      {0xFFFD, "'\xef\xbf\xbd'"},  // a real replacement character is printable
      {0xAD, R"('\u00ad')"},
      {0xE0001, R"('\U000e0001')"},
      {kInvalidRune, R"('\ufffd')"},  // not a character at all
      {0xD800, R"('\ufffd')"},
      {0x110000, R"('\ufffd')"},
  };
  for (const auto& c : cases) EXPECT_EQ(base::quoteRune(c.rune), c.expected) << codePoint(c.rune);
}

TEST(QuoteWordsBackquoted, BackquotesWordsThatAllowIt) {
  // The form is chosen for each word separately, so one list can mix both. A tab or U+00A0 stays
  // raw inside backquotes, though quote would escape it; a backquote, another control character, a
  // byte-order mark or a malformed byte forces the double-quoted form.
  const struct {
    std::vector<std::string> words;
    std::string_view expected;
  } cases[] = {
      {{}, "[]"},
      {{""}, "[``]"},
      {{"deploy"}, "[`deploy`]"},
      {{"deploy", "status"}, "[`deploy` `status`]"},
      {{"tab\there", "日本", "nb\xc2\xa0sp"}, "[`tab\there` `日本` `nb\xc2\xa0sp`]"},
      {{"a`b"}, R"(["a`b"])"},
      {{"esc\x1b", "ok"}, R"(["esc\x1b" `ok`])"},
      {{"new\nline"}, R"(["new\nline"])"},
      {{"del\x7f"}, R"(["del\x7f"])"},
      {{"c1\xc2\x85"}, R"(["c1\u0085"])"},
      {{"\xef\xbb\xbf"
        "bom"},
       R"(["\ufeffbom"])"},
      {{"bad\xff"}, R"(["bad\xff"])"},
      {{"say \"hi\""}, "[`say \"hi\"`]"},
  };
  for (const auto& c : cases) EXPECT_EQ(base::quoteWordsBackquoted(c.words), c.expected);
}

struct TrimCase {
  std::string_view input;
  std::string_view both;
  std::string_view right;
};

TEST(Trim, RemovesUnicodeWhiteSpaceOnly) {
  // Trimming has to work on whole characters, also from the right: e3 80 80 goes as one U+3000,
  // but a lone a0 or c2 stops it.
  const TrimCase cases[] = {
      {"", "", ""},
      {" \t\r\n", "", ""},
      {"x", "x", "x"},
      {" \t a b \r\n", "a b", " \t a b"},
      {"\xc2\xa0\xe2\x80\x83x\xe3\x80\x80\xc2\x85", "x", "\xc2\xa0\xe2\x80\x83x"},
      {"\xe2\x80\xa8x y\xe2\x80\xa9", "x y", "\xe2\x80\xa8x y"},
      // Not white space: zero width space, byte-order mark, stray bytes of a NBSP.
      {"\xe2\x80\x8bx\xe2\x80\x8b", "\xe2\x80\x8bx\xe2\x80\x8b", "\xe2\x80\x8bx\xe2\x80\x8b"},
      {"\xef\xbb\xbfx ", "\xef\xbb\xbfx", "\xef\xbb\xbfx"},
      {" \xa0x\xc2 ", "\xa0x\xc2", " \xa0x\xc2"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(base::trimSpace(c.input), c.both) << testing::PrintToString(c.input);
    EXPECT_EQ(base::trimRightSpace(c.input), c.right) << testing::PrintToString(c.input);
  }
}

TEST(SplitFields, SplitsAtRunsOfUnicodeWhiteSpace) {
  // A run of separators counts as one, and those at either end add no empty field, so blank input
  // gives an empty list. A malformed byte never separates: a0 alone stays inside its field, while
  // c2 a0 splits.
  const struct {
    std::string_view input;
    std::vector<std::string> expected;
  } cases[] = {
      {"", {}},
      {" \t\n ", {}},
      {"origin", {"origin"}},
      {"origin\nupstream\n", {"origin", "upstream"}},
      {"  a\t\tb  c ", {"a", "b", "c"}},
      {"a\xc2\xa0"
       "b\xe2\x80\x83\xe2\x80\x83"
       "c\xe3\x80\x80",
       {"a", "b", "c"}},
      {"\xc2\x85x y\xe1\x9a\x80", {"x", "y"}},
      {"a\xe2\x80\x8b"
       "b",
       {"a\xe2\x80\x8b"
        "b"}},
      {"a\xa0"
       "b \xff",
       {"a\xa0"
        "b",
        "\xff"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(base::splitFields(c.input), c.expected) << testing::PrintToString(c.input);
  }
}

}  // namespace
