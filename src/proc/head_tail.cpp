/*
 * Fills the head first and lets the tail take the overflow, which text() cuts to its last keep_
 * bytes.
 */
#include "proc/head_tail.hpp"

#include <algorithm>

namespace proc {

void HeadTailBuffer::append(std::string_view data) {
  size_t toHead = std::min(keep_ - head_.size(), data.size());
  head_.append(data.substr(0, toHead));
  data.remove_prefix(toHead);
  // With keep_ 4, a first append of "abcdefghij" leaves "abcd" in the head and "ghij" here.
  if (data.size() >= keep_) {
    tail_.assign(data.substr(data.size() - keep_));
    return;
  }
  tail_.append(data);
  // Trim only now and then, so appends stay cheap.
  if (tail_.size() > 2 * keep_) tail_.erase(0, tail_.size() - keep_);
}

std::string HeadTailBuffer::text() const {
  size_t skip = tail_.size() > keep_ ? tail_.size() - keep_ : 0;
  return head_ + tail_.substr(skip);
}

}  // namespace proc
