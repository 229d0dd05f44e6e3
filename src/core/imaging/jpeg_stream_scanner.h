#pragma once

// Finds the JPEG streams laid one after another in a byte buffer (preview caches, container files).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tremoline::core {

/// Where one JPEG stream lies in a buffer: [begin, end), from FF D8 FF through its FF D9.
struct JPEGStreamRange {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::size_t size() const { return end - begin; }
  bool operator==(const JPEGStreamRange&) const = default;
};

/// The end of the stream that starts at `begin` (an FF D8 FF), one past its FF D9. The stream's
/// segments are followed by their lengths, so an end marker inside them (the end of an embedded
/// thumbnail, say) does not cut the stream short; a stream whose structure cannot be followed ends
/// at the first FF D9 after its start. None when no end is found, and for a stream the buffer cuts
/// short (its segments run past the buffer's end), whatever FF D9 lies inside it.
std::optional<std::size_t> jpegStreamEnd(std::span<const std::uint8_t> data, std::size_t begin);

/// Every JPEG stream of the buffer in order; the search goes on after the end of each stream and
/// stops at a start marker without an end.
std::vector<JPEGStreamRange> jpegStreamRanges(std::span<const std::uint8_t> data);

/// The last of those streams.
std::optional<JPEGStreamRange> lastJPEGStreamRange(std::span<const std::uint8_t> data);

}  // namespace tremoline::core
