#pragma once

// Texts kept once however often they are added, each known by a number: a large run's report names
// the same item under many issues, hundreds of thousands of times.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tremoline::core {

class TextPool {
 public:
  /// The number of `text`: equal texts get the same one, numbered from 0 in the order first added.
  /// Throws std::length_error once the pool would pass 4 GiB.
  std::uint32_t add(std::string_view text);
  /// The number of `text` when it was added, else none.
  std::optional<std::uint32_t> find(std::string_view text) const;
  /// The text of a number `add` gave; valid as long as the pool.
  std::string_view text(std::uint32_t number) const;
  std::size_t size() const { return ends_.size(); }
  /// The bytes of its texts.
  std::size_t byteCount() const { return ends_.empty() ? 0 : ends_.back(); }

 private:
  std::size_t slotOf(std::string_view text) const;
  void rehash(std::size_t slotCount);

  // The bytes in blocks that are never moved: one string grown by doubling held up to twice its
  // texts, three times while it was copied, at the moment a large report was largest.
  std::vector<std::string> blocks_;
  // Where each block starts in the run of all texts: block i holds [starts_[i], starts_[i + 1]).
  std::vector<std::uint32_t> starts_;
  // Text i ends at ends_[i] and starts where text i - 1 ends, counted along that run.
  std::vector<std::uint32_t> ends_;
  // Open addressing over the numbers (0 free, else number + 1): no node per text.
  std::vector<std::uint32_t> slots_;
};

}  // namespace tremoline::core
