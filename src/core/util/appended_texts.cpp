/*
 * Packs texts into large string blocks as records of a length and the bytes, and finds each again
 * by its offset in the run of all records. add() opens a new block when the last one cannot take
 * the whole record, and notes where that block starts. text() looks the offset up among those
 * starts, then decodes the length found there.
 */
#include "core/util/appended_texts.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace tremoline::core {

namespace {
// As a text pool's blocks: few blocks for many texts, little free at the last one's end for a few.
constexpr std::size_t blockSize = 256 * 1024;
constexpr std::size_t firstBlockSize = 4 * 1024;
}  // namespace

std::uint32_t AppendedTexts::add(std::string_view text) {
  char length[10];
  std::size_t lengthBytes = 0;
  // Lowest 7 bits first, the high bit marking that more follow: 300 becomes 0xAC 0x02, an empty
  // text the single byte 0.
  for (std::size_t rest = text.size();; rest >>= 7) {
    const auto group = static_cast<unsigned char>(rest & 0x7f);
    if (rest < 0x80) {
      length[lengthBytes++] = static_cast<char>(group);
      break;
    }
    length[lengthBytes++] = static_cast<char>(group | 0x80);
  }
  const std::size_t needed = lengthBytes + text.size();
  // used_ never passes the limit, so the subtraction cannot wrap.
  if (needed > std::numeric_limits<std::uint32_t>::max() - used_)
    throw std::length_error("appended texts hold at most 4 GiB");
  if (blocks_.empty() || blocks_.back().size() + needed > blocks_.back().capacity()) {
    const std::size_t size =
        blocks_.empty() ? firstBlockSize : std::min(blockSize, std::max(firstBlockSize, blocks_.back().capacity() * 2));
    blocks_.emplace_back().reserve(std::max(size, needed));
    starts_.push_back(static_cast<std::uint32_t>(used_));
  }
  const auto at = static_cast<std::uint32_t>(used_);
  blocks_.back().append(length, lengthBytes).append(text);
  used_ += needed;
  return at;
}

// Each block holds at least one record, so the starts strictly rise. With starts 0 and 4090,
// offset 4089 lies in block 0 and 4090 in block 1.
std::string_view AppendedTexts::text(std::uint32_t at) const {
  const auto block =
      static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), at) - starts_.begin()) - 1;
  const std::string_view bytes(blocks_[block]);
  std::size_t place = at - starts_[block];
  std::size_t length = 0;
  for (unsigned shift = 0;; shift += 7) {
    const auto group = static_cast<unsigned char>(bytes[place++]);
    length |= static_cast<std::size_t>(group & 0x7f) << shift;
    if (!(group & 0x80)) break;
  }
  return bytes.substr(place, length);
}

}  // namespace tremoline::core
