#include "core/util/text_pool.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <stdexcept>

namespace tremoline::core {

namespace {
// Large enough that few blocks are made, small enough that the last one's free end is little.
constexpr std::size_t blockSize = 256 * 1024;
}  // namespace

std::string_view TextPool::text(std::uint32_t number) const {
  const std::uint32_t start = number == 0 ? 0 : ends_[number - 1];
  const std::uint32_t length = ends_[number] - start;
  if (length == 0) return {};
  // A text lies in one block: the last that starts at or before it.
  const auto block =
      static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), start) - starts_.begin()) - 1;
  return std::string_view(blocks_[block]).substr(start - starts_[block], length);
}

// The slot holding `text`, or the free one where it would go.
std::size_t TextPool::slotOf(std::string_view text) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t slot = std::hash<std::string_view>()(text) & mask;; slot = (slot + 1) & mask) {
    const std::uint32_t held = slots_[slot];
    if (held == 0 || this->text(held - 1) == text) return slot;
  }
}

void TextPool::rehash(std::size_t slotCount) {
  slots_.assign(slotCount, 0);
  for (std::uint32_t number = 0; number < ends_.size(); ++number) slots_[slotOf(text(number))] = number + 1;
}

std::optional<std::uint32_t> TextPool::find(std::string_view text) const {
  if (slots_.empty()) return std::nullopt;
  const std::uint32_t held = slots_[slotOf(text)];
  if (held == 0) return std::nullopt;
  return held - 1;
}

std::uint32_t TextPool::add(std::string_view text) {
  // At most half the slots taken keeps the probes short.
  if (slots_.empty() || (ends_.size() + 1) * 2 > slots_.size()) rehash(slots_.empty() ? 64 : slots_.size() * 2);
  const std::size_t slot = slotOf(text);
  if (slots_[slot] != 0) return slots_[slot] - 1;
  const std::size_t used = ends_.empty() ? 0 : ends_.back();
  constexpr std::size_t most = std::numeric_limits<std::uint32_t>::max();
  if (text.size() > most - used || ends_.size() >= most - 1) throw std::length_error("a text pool holds at most 4 GiB");
  if (!text.empty()) {
    // A text that does not fit in the last block starts the next, so that no text is split; the
    // block before ends where its texts end.
    if (blocks_.empty() || blocks_.back().size() + text.size() > blocks_.back().capacity()) {
      blocks_.emplace_back().reserve(std::max(blockSize, text.size()));
      starts_.push_back(static_cast<std::uint32_t>(used));
    }
    blocks_.back().append(text);
  }
  ends_.push_back(static_cast<std::uint32_t>(used + text.size()));
  const auto number = static_cast<std::uint32_t>(ends_.size() - 1);
  slots_[slot] = number + 1;
  return number;
}

}  // namespace tremoline::core
