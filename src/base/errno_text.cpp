/*
 * Lower-cases just the first character of the generic category's message.
 */
#include "base/errno_text.hpp"

#include <cctype>
#include <system_error>

namespace base {

std::string errnoText(int code) {
  std::string text = std::generic_category().message(code);
  // tolower is undefined for negative char values, hence the unsigned cast.
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}

}  // namespace base
