/*
 * Decodes and encodes UTF-8, with quoting, trimming and field splitting built on top. Text is
 * walked by decodeRune, which moves the caller's position forward by at least one byte while input
 * remains; the loops here rely on that to end. Quoting then sorts characters with isPrint,
 * trimming and splitting with isSpace; both answer ASCII directly and search a range table for the
 * rest. An undecodable byte does not stop the walk, and quote writes it as a hex escape.
 */
#include "base/text.hpp"

#include <algorithm>
#include <iterator>
#include <optional>

namespace base {
namespace {

struct CodePointRange {
  char32_t lo;
  char32_t hi;
};

#include "base/unicode_tables.inc"

// Binary search over inclusive upper bounds, so the table must be in ascending order without
// overlaps.
template <size_t N>
bool inRanges(const CodePointRange (&table)[N], char32_t r) {
  // The first range that ends at or after r is the only one that can hold it.
  const auto* it =
      std::lower_bound(std::begin(table), std::end(table), r,
                       [](const CodePointRange& range, char32_t v) { return range.hi < v; });
  // A value in a gap lands on the next range, whose lo is above it.
  return it != std::end(table) && it->lo <= r;
}

constexpr char32_t kMaxRune = 0x10FFFF;

bool isContinuation(unsigned char b) {
  return (b & 0xC0) == 0x80;
}

// One decoded character together with the bytes it came from.
struct Rune {
  char32_t value;
  std::string_view bytes;
};

// The bytes are a view into `s` and live only as long as its storage. For an invalid sequence they
// are exactly the one byte skipped.
Rune nextRune(std::string_view s, size_t& pos) {
  const size_t start = pos;
  const char32_t r = decodeRune(s, pos);
  return {r, s.substr(start, pos - start)};
}

constexpr char kHexDigits[] = "0123456789abcdef";

// Highest digit first, padded with zeros: value 0x1f with 4 digits shifts by 12, 8, 4 and 0 and
// gives "001f".
void appendHex(std::string& out, char32_t value, int digits) {
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
    out += kHexDigits[(value >> shift) & 0xF];
}

char shortEscape(char32_t r) {
  switch (r) {
    case '\a':
      return 'a';
    case '\b':
      return 'b';
    case '\f':
      return 'f';
    case '\n':
      return 'n';
    case '\r':
      return 'r';
    case '\t':
      return 't';
    case '\v':
      return 'v';
    default:
      // Zero means no short form; NUL also ends up here and is written as \x00.
      return 0;
  }
}

// Escape for a valid code point that is not printable.
void appendEscaped(std::string& out, char32_t r) {
  out += '\\';
  if (const char c = shortEscape(r)) {
    out += c;
  } else if (r < 0x80) {
    out += 'x';
    appendHex(out, r, 2);
  } else if (r <= 0xFFFF) {
    out += 'u';
    appendHex(out, r, 4);
  } else {
    out += 'U';
    appendHex(out, r, 8);
  }
}

// `quote` is the quote character in use; it and the backslash get a backslash.
void appendQuotedRune(std::string& out, char32_t r, std::string_view bytes, char quote) {
  // Tested before isPrint, because the quote and the backslash are printable and would otherwise
  // be copied bare.
  if (r == static_cast<char32_t>(quote) || r == '\\') {
    out += '\\';
    out += static_cast<char>(r);
  } else if (isPrint(r)) {
    out += bytes;
  } else {
    appendEscaped(out, r);
  }
}

bool isControl(char32_t r) {
  return r < 0x20 || (r >= 0x7F && r <= 0x9F);
}

bool canBackquote(std::string_view word) {
  for (size_t pos = 0; pos < word.size();) {
    const char32_t r = decodeRune(word, pos);
    // Tab is the one control character let through. An empty word never enters the loop and is
    // accepted.
    if (r == kInvalidRune || r == '`' || r == 0xFEFF || (isControl(r) && r != '\t')) return false;
  }
  return true;
}

// Byte offsets of the first non-space character and of the end of the last one;
// an empty span at 0 when s holds nothing but white space.
struct Content {
  size_t begin = 0;
  size_t end = 0;
};

// One forward pass serves both ends: `end` moves after each non-space character, so inner spaces
// stay inside. "  a b " gives begin 2 and end 5.
Content findContent(std::string_view s) {
  Content content;
  bool found = false;
  for (size_t pos = 0; pos < s.size();) {
    const size_t start = pos;
    if (isSpace(decodeRune(s, pos))) continue;
    if (!found) content.begin = start;
    found = true;
    content.end = pos;
  }
  return content;
}

// A multi-byte UTF-8 sequence as announced by its lead byte.
struct SequenceShape {
  size_t length;
  char32_t leadBits;
  char32_t minimum;  // smallest value of this length; anything below is an overlong form
};

// Continuation bytes and leads from 0xF8 up have no shape. 0xC0 and 0xC1 do get one here, and
// decodeSequence rejects them through `minimum`.
std::optional<SequenceShape> shapeOf(unsigned char lead) {
  if ((lead & 0xE0) == 0xC0) return SequenceShape{2, lead & 0x1Fu, 0x80};
  if ((lead & 0xF0) == 0xE0) return SequenceShape{3, lead & 0x0Fu, 0x800};
  if ((lead & 0xF8) == 0xF0) return SequenceShape{4, lead & 0x07u, 0x10000};
  return std::nullopt;
}

// `s` starts at the lead byte.
char32_t decodeSequence(std::string_view s, const SequenceShape& shape) {
  // Keeps the indexing below inside `s` when the text is cut off mid-character.
  if (s.size() < shape.length) return kInvalidRune;
  char32_t r = shape.leadBits;
  for (size_t i = 1; i < shape.length; ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (!isContinuation(b)) return kInvalidRune;
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    r = (r << 6) | (b & 0x3F);
  }
  // Checked on the finished value: C0 80 gives 0, below 0x80, and ED A0 80 gives the surrogate
  // 0xD800.
  if (r < shape.minimum || r > kMaxRune || isSurrogate(r)) return kInvalidRune;
  return r;
}

}  // namespace

// The caller keeps `r` at or below U+10FFFF, as no range check is made here.
std::string encodeUtf8(char32_t r) {
  std::string out;
  if (r < 0x80) {
    out += static_cast<char>(r);
    return out;
  }
  const int continuationBytes = r < 0x800 ? 1 : r < 0x10000 ? 2 : 3;
  static constexpr unsigned char kLeadMarks[] = {0, 0xC0, 0xE0, 0xF0};
  // The lead byte takes the bits left above the continuation bytes: 0x20AC has two of those, so
  // the lead is 0xE0 | 0x2 = 0xE2.
  out += static_cast<char>(kLeadMarks[continuationBytes] | (r >> (6 * continuationBytes)));
  for (int i = continuationBytes - 1; i >= 0; --i)
    out += static_cast<char>(0x80 | ((r >> (6 * i)) & 0x3F));
  return out;
}

bool isSurrogate(char32_t r) {
  return r >= 0xD800 && r <= 0xDFFF;
}

char32_t decodeRune(std::string_view s, size_t& pos) {
  if (pos >= s.size()) return kInvalidRune;
  const auto lead = static_cast<unsigned char>(s[pos]);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  const std::optional<SequenceShape> shape = shapeOf(lead);
  const char32_t r = shape ? decodeSequence(s.substr(pos), *shape) : kInvalidRune;
  // A failure skips only one byte, so a good character right after a broken lead is still read: E2
  // 41 yields kInvalidRune, then 'A'. `shape` is set whenever `r` is valid.
  pos += r == kInvalidRune ? 1 : shape->length;
  return r;
}

bool isSpace(char32_t r) {
  if (r < 0x80) return r == ' ' || (r >= '\t' && r <= '\r');
  return inRanges(kSpaceRanges, r);
}

bool isPrint(char32_t r) {
  if (r < 0x80) return r >= 0x20 && r < 0x7F;
  return inRanges(kPrintRanges, r);
}

std::string quote(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 2);
  out += '"';
  for (size_t pos = 0; pos < s.size();) {
    const Rune rune = nextRune(s, pos);
    if (rune.value == kInvalidRune) {
      out += "\\x";
      appendHex(out, static_cast<unsigned char>(rune.bytes[0]), 2);
    } else {
      appendQuotedRune(out, rune.value, rune.bytes, '"');
    }
  }
  out += '"';
  return out;
}

std::string quoteRune(char32_t r) {
  std::string out = "'";
  if (r > kMaxRune || isSurrogate(r)) {
    appendEscaped(out, kReplacementChar);
  } else {
    appendQuotedRune(out, r, encodeUtf8(r), '\'');
  }
  out += '\'';
  return out;
}

std::string quoteWordsBackquoted(const std::vector<std::string>& words) {
  std::string out = "[";
  for (size_t i = 0; i < words.size(); ++i) {
    if (i > 0) out += ' ';
    if (canBackquote(words[i])) {
      out += '`';
      out += words[i];
      out += '`';
    } else {
      out += quote(words[i]);
    }
  }
  out += ']';
  return out;
}

std::string_view trimSpace(std::string_view s) {
  const Content content = findContent(s);
  // The result points into `s`, so the caller must keep that storage alive.
  return s.substr(content.begin, content.end - content.begin);
}

std::string_view trimRightSpace(std::string_view s) {
  return s.substr(0, findContent(s).end);
}

std::vector<std::string> splitFields(std::string_view s) {
  std::vector<std::string> fields;
  // npos means that no field is open.
  size_t fieldStart = std::string_view::npos;
  for (size_t pos = 0; pos < s.size();) {
    const size_t start = pos;
    const bool space = isSpace(decodeRune(s, pos));
    if (!space && fieldStart == std::string_view::npos) fieldStart = start;
    if (space && fieldStart != std::string_view::npos) {
      // `start` is where the space begins, so the field ends just before it: in " ab c" the field
      // opens at 1 and closes at 3.
      fields.emplace_back(s.substr(fieldStart, start - fieldStart));
      fieldStart = std::string_view::npos;
    }
  }
  // Text that does not end in white space leaves its last field open.
  if (fieldStart != std::string_view::npos) fields.emplace_back(s.substr(fieldStart));
  return fields;
}

}  // namespace base
