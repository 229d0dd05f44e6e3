#pragma once

// Texts made of a few recurring parts joined by one separator ("clarity 30, HSL, vignette"): a run
// keeps one such text for most photos, each nearly unique as a whole while its parts repeat.

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <utility>

#include "core/util/text_pool.h"

namespace tremoline::core {

class JoinedTextPool {
 public:
  /// Texts are split at `separator`; an empty one keeps each text as one part.
  explicit JoinedTextPool(std::string separator) : separator_(std::move(separator)) {}

  /// Keeps `text` as the numbers of its parts; answers where, for `text`. Throws std::length_error
  /// once the pool would pass 4 GiB.
  std::uint32_t add(std::string_view text);
  /// The text kept at `at`, byte for byte as it was added.
  std::string text(std::uint32_t at) const;
  /// The distinct parts kept.
  std::size_t partCount() const { return parts_.size(); }

 private:
  void put(std::uint32_t value);
  std::uint32_t take(std::size_t& at) const;

  std::string separator_;
  TextPool parts_;
  // Each text as the count of its parts, then their numbers, in 7-bit groups: most numbers take a
  // byte or two. A deque, so that growing it copies nothing.
  std::deque<std::uint8_t> codes_;
};

}  // namespace tremoline::core
