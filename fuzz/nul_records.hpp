// Fuzz inputs carry lists of texts as NUL-separated records.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// The records of INPUT; an empty input holds none, so "" and "\0" differ.
inline std::vector<std::string> splitAtNul(std::string_view input) {
  std::vector<std::string> records;
  if (input.empty()) return records;
  size_t start = 0;
  for (size_t nul = input.find('\0'); nul != std::string_view::npos;
       nul = input.find('\0', start)) {
    records.emplace_back(input.substr(start, nul - start));
    start = nul + 1;
  }
  records.emplace_back(input.substr(start));
  return records;
}

}  // namespace fuzz
