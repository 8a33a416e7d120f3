#pragma once
// The part of a captured standard error that is kept: its first and last bytes.
#include <cstddef>
#include <string>
#include <string_view>

namespace proc {

// Keeps the first and the last `keep` bytes of everything appended.
class HeadTailBuffer {
 public:
  explicit HeadTailBuffer(size_t keep) : keep_(keep) {}
  void append(std::string_view data);
  std::string text() const;

 private:
  size_t keep_;
  std::string head_;
  std::string tail_;
};

}  // namespace proc
