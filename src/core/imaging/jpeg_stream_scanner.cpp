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

// Follows the marker segments; none when the structure breaks off.
std::optional<std::size_t> structuredEnd(std::span<const std::uint8_t> data, std::size_t begin) {
  std::size_t pos = begin + 2;
  const std::size_t size = data.size();
  while (true) {
    if (pos >= size || data[pos] != 0xFF) return std::nullopt;
    while (pos + 1 < size && data[pos + 1] == 0xFF) ++pos;  // fill bytes
    if (pos + 1 >= size) return std::nullopt;
    const std::uint8_t marker = data[pos + 1];
    if (marker == 0xD9) return pos + 2;
    if (marker == 0xD8 || marker == 0x00) return std::nullopt;
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      pos += 2;
      continue;
    }
    if (pos + 3 >= size) return std::nullopt;
    const std::size_t length = (static_cast<std::size_t>(data[pos + 2]) << 8) | data[pos + 3];
    if (length < 2 || pos + 2 + length > size) return std::nullopt;
    pos += 2 + length;
    if (marker != 0xDA) continue;
    // Entropy-coded data: runs to the next marker that is neither a stuffed zero nor a restart.
    while (true) {
      if (pos + 1 >= size) return std::nullopt;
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
  if (const auto end = structuredEnd(data, begin)) return end;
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
