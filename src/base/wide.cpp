/*
 * Converts between UTF-8 and UTF-16 one code point at a time, replacing what cannot be decoded
 * instead of failing.
 */
#include "base/wide.hpp"

#include "base/text.hpp"

namespace base {
namespace {

void appendUtf16(std::wstring& out, char32_t r) {
  if (r < 0x10000) {
    out.push_back(static_cast<wchar_t>(r));
    return;
  }
  // U+1F600 leaves 0xF600, which splits into 0x3D and 0x200 and gives the pair D83D DE00.
  r -= 0x10000;
  out.push_back(static_cast<wchar_t>(0xD800 + (r >> 10)));
  out.push_back(static_cast<wchar_t>(0xDC00 + (r & 0x3FF)));
}

// One code point from UTF-16 at `pos`, advancing past it.
char32_t decodeUtf16(std::wstring_view s, size_t& pos) {
  // The mask keeps one 16-bit unit where wchar_t is wider or signed.
  char32_t unit = static_cast<char32_t>(s[pos++]) & 0xFFFF;
  if (!isSurrogate(unit)) return unit;
  if (unit < 0xDC00 && pos < s.size()) {
    char32_t low = static_cast<char32_t>(s[pos]) & 0xFFFF;
    if (low >= 0xDC00 && low <= 0xDFFF) {
      // The second unit is consumed only when it completes a pair; otherwise the next call decodes
      // it by itself.
      ++pos;
      return 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
    }
  }
  return kReplacementChar;
}

}  // namespace

std::wstring toWide(std::string_view utf8) {
  std::wstring out;
  // Enough for any input, since no sequence yields more units than it has bytes.
  out.reserve(utf8.size());
  size_t pos = 0;
  while (pos < utf8.size()) {
    char32_t r = decodeRune(utf8, pos);
    appendUtf16(out, r == kInvalidRune ? kReplacementChar : r);
  }
  return out;
}

std::string toUtf8(std::wstring_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  size_t pos = 0;
  while (pos < utf16.size()) out += encodeUtf8(decodeUtf16(utf16, pos));
  return out;
}

std::vector<std::string> wideArgs(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(toUtf8(argv[i]));
  return args;
}

}  // namespace base
