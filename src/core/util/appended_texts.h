#pragma once

// Texts kept one after another, each known by where it lies: for texts added once each and only
// read back (the names of a large run's report items), which a pool that finds equal texts held
// twice over, in its numbers' ends and its hash table.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tremoline::core {

class AppendedTexts {
 public:
  /// Keeps `text`, also when an equal one is kept already, and answers where it lies. Throws
  /// std::length_error once the texts would pass 4 GiB.
  std::uint32_t add(std::string_view text);
  /// The text kept at `at`, an answer of `add`; valid as long as these texts.
  std::string_view text(std::uint32_t at) const;
  /// The bytes kept, each text's length among them.
  std::size_t byteCount() const { return used_; }

 private:
  // Each text is its length in 7-bit groups, then its bytes, whole in one block. Blocks are never
  // moved, so a large list is never copied while it grows.
  std::vector<std::string> blocks_;
  // Where each block starts in the run of all texts.
  std::vector<std::uint32_t> starts_;
  std::size_t used_ = 0;
};

}  // namespace tremoline::core
