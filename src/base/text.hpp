#pragma once
// Text helpers shared by the frame and the service commands: quoting for
// messages, Unicode white space, UTF-8 decoding.
#include <string>
#include <string_view>
#include <vector>

namespace base {

// Decodes one UTF-8 sequence at `pos`. Returns the code point and advances `pos`;
// an invalid sequence (truncated, overlong, surrogate, above U+10FFFF) yields
// kInvalidRune and advances by one byte. At the end of `s` it yields kInvalidRune
// and leaves `pos` where it is.
inline constexpr char32_t kInvalidRune = 0xFFFFFFFF;
char32_t decodeRune(std::string_view s, size_t& pos);

// U+FFFD, what invalid input becomes when it has to be a character.
inline constexpr char32_t kReplacementChar = 0xFFFD;
bool isSurrogate(char32_t r);  // U+D800..U+DFFF: never a character on its own
// The UTF-8 bytes of a code point up to U+10FFFF.
std::string encodeUtf8(char32_t r);

bool isSpace(char32_t r);  // Unicode White_Space
bool isPrint(char32_t r);  // letters, marks, numbers, punctuation, symbols, U+0020

// %q: the text in double quotes, with backslash escapes for '"', '\\', control
// and non-printable characters and invalid bytes; printable characters stay.
// Escapes: \a \b \f \n \r \t \v; \xhh for other ASCII and for each invalid byte;
// \uhhhh up to U+FFFF, \Uhhhhhhhh above.
std::string quote(std::string_view s);
// %q of a single character: between single quotes, same escapes (a '\'' is escaped,
// a '"' is not). A value that is no character (kInvalidRune, a surrogate, above
// U+10FFFF) prints as '\ufffd', so it cannot be mistaken for a real U+FFFD.
std::string quoteRune(char32_t r);
// %#q of a list of words: "[`a` `b`]"; a word that cannot go in backquotes
// (backquote, control char other than tab - DEL and U+0080..U+009F included -,
// U+FEFF, invalid UTF-8) uses quote().
std::string quoteWordsBackquoted(const std::vector<std::string>& words);

// Unicode white space removed at both ends / at the end only.
std::string_view trimSpace(std::string_view s);
std::string_view trimRightSpace(std::string_view s);
// Split at runs of Unicode white space; no empty pieces. Invalid bytes are never
// white space.
std::vector<std::string> splitFields(std::string_view s);

}  // namespace base
