#include "core/imaging/jpeg_stream_scanner.h"

#include <algorithm>
#include <array>

namespace tremoline::core {

namespace {

constexpr std::array<std::uint8_t, 3> kStart = {0xFF, 0xD8, 0xFF};
constexpr std::array<std::uint8_t, 2> kEnd = {0xFF, 0xD9};

template <std::size_t N>
std::optional<std::size_t> find(std::span<const std::uint8_t> data, std::size_t from,
                                const std::array<std::uint8_t, N>& marker) {
  if (from >= data.size()) return std::nullopt;
  const auto found =
      std::search(data.begin() + static_cast<std::ptrdiff_t>(from), data.end(), marker.begin(), marker.end());
  if (found == data.end()) return std::nullopt;
  return static_cast<std::size_t>(found - data.begin());
}

// How a walk of the marker segments ended: at the stream's end marker, at the end of the data (the
// stream is cut short), or at a byte it cannot follow.
struct Walk {
  enum class Outcome { ended, cut, unfollowable } outcome;
  std::size_t end = 0;
};

// Follows the marker segments by their lengths.
Walk structuredEnd(std::span<const std::uint8_t> data, std::size_t begin) {
  constexpr Walk cut{Walk::Outcome::cut};
  constexpr Walk unfollowable{Walk::Outcome::unfollowable};
  std::size_t pos = begin + 2;
  const std::size_t size = data.size();
  while (true) {
    if (pos >= size) return cut;
    if (data[pos] != 0xFF) return unfollowable;
    while (pos + 1 < size && data[pos + 1] == 0xFF) ++pos;  // fill bytes
    if (pos + 1 >= size) return cut;
    const std::uint8_t marker = data[pos + 1];
    if (marker == 0xD9) return {Walk::Outcome::ended, pos + 2};
    if (marker == 0xD8 || marker == 0x00) return unfollowable;
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      pos += 2;
      continue;
    }
    // Reserved codes: a length read after one would be a guess.
    if (marker < 0xC0) return unfollowable;
    if (pos + 3 >= size) return cut;
    const std::size_t length = (static_cast<std::size_t>(data[pos + 2]) << 8) | data[pos + 3];
    if (length < 2) return unfollowable;
    if (pos + 2 + length > size) return cut;
    pos += 2 + length;
    if (marker != 0xDA) continue;
    // Entropy-coded data: runs to the next marker that is neither a stuffed zero nor a restart.
    while (true) {
      if (pos + 1 >= size) return cut;
      if (data[pos] == 0xFF) {
        const std::uint8_t next = data[pos + 1];
        if (next != 0x00 && next != 0xFF && !(next >= 0xD0 && next <= 0xD7)) break;
        pos += next == 0xFF ? 1 : 2;
        continue;
      }
      ++pos;
    }
  }
}

}  // namespace

std::optional<std::size_t> jpegStreamEnd(std::span<const std::uint8_t> data, std::size_t begin) {
  if (begin + kStart.size() > data.size() || !std::equal(kStart.begin(), kStart.end(), data.begin() + begin)) {
    return std::nullopt;
  }
  const auto walk = structuredEnd(data, begin);
  if (walk.outcome == Walk::Outcome::ended) return walk.end;
  // A stream the data cuts short has no end; an FF D9 inside it (an embedded thumbnail's, say)
  // would hand out its header as an image.
  if (walk.outcome == Walk::Outcome::cut) return std::nullopt;
  const auto marker = find(data, begin + kStart.size(), kEnd);
  if (!marker) return std::nullopt;
  return *marker + kEnd.size();
}

std::vector<JPEGStreamRange> jpegStreamRanges(std::span<const std::uint8_t> data) {
  std::vector<JPEGStreamRange> ranges;
  std::size_t offset = 0;
  while (const auto begin = find(data, offset, kStart)) {
    const auto end = jpegStreamEnd(data, *begin);
    if (!end) break;
    ranges.push_back({*begin, *end});
    offset = *end;
  }
  return ranges;
}

std::optional<JPEGStreamRange> lastJPEGStreamRange(std::span<const std::uint8_t> data) {
  auto ranges = jpegStreamRanges(data);
  if (ranges.empty()) return std::nullopt;
  return ranges.back();
}

}  // namespace tremoline::core
