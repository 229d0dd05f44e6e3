#include "core/util/joined_text_pool.h"

#include <limits>
#include <stdexcept>
#include <vector>

namespace tremoline::core {

void JoinedTextPool::put(std::uint32_t value) {
  for (; value >= 0x80; value >>= 7) codes_.push_back(static_cast<std::uint8_t>((value & 0x7f) | 0x80));
  codes_.push_back(static_cast<std::uint8_t>(value));
}

std::uint32_t JoinedTextPool::take(std::size_t& at) const {
  std::uint32_t value = 0;
  for (unsigned shift = 0;; shift += 7) {
    const std::uint8_t byte = codes_[at++];
    value |= static_cast<std::uint32_t>(byte & 0x7f) << shift;
    if (!(byte & 0x80)) return value;
  }
}

std::uint32_t JoinedTextPool::add(std::string_view text) {
  std::vector<std::uint32_t> numbers;
  if (separator_.empty()) {
    numbers.push_back(parts_.add(text));
  } else {
    // Split where the separator is found from the left: joining the parts again gives the text
    // back whatever it holds (separators side by side, at either end).
    for (std::size_t from = 0;;) {
      const auto found = text.find(separator_, from);
      numbers.push_back(parts_.add(text.substr(from, found == std::string_view::npos ? found : found - from)));
      if (found == std::string_view::npos) break;
      from = found + separator_.size();
    }
  }
  // Five bytes at most for each number and for the count.
  if (codes_.size() + 5 * (numbers.size() + 1) > std::numeric_limits<std::uint32_t>::max())
    throw std::length_error("a joined text pool holds at most 4 GiB");
  const auto at = static_cast<std::uint32_t>(codes_.size());
  put(static_cast<std::uint32_t>(numbers.size()));
  for (const auto number : numbers) put(number);
  return at;
}

std::string JoinedTextPool::text(std::uint32_t at) const {
  std::size_t next = at;
  const std::uint32_t count = take(next);
  std::string text;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (i > 0) text += separator_;
    text += parts_.text(take(next));
  }
  return text;
}

}  // namespace tremoline::core
