/*
 * The builder gathers keys with their folder counts, then sorts them, drops repeats and, given a
 * registry, moves the small counts of known masters into a byte array indexed by rank. What
 * remains is a sorted list of entries. A lookup tries the byte first and searches the list only
 * for keys without a rank or counts too large for a byte. The bytes rely on the registry's ranks,
 * which its seal() can shift, so it has to be sealed before build().
 */
#include "kit/conversion/namesake_names.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace tremoline::kit {

void NamesakeNames::Builder::add(std::string_view key, std::size_t folders) {
  if (folders > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("namesake folders beyond 2^32");
  Entry entry{PackedUuidText(key), {}};
  const auto count = static_cast<std::uint32_t>(folders);
  // Copied bytewise, here and wherever the count is read back, because the byte array gives no
  // alignment for a 32-bit number.
  std::memcpy(entry.folders.data(), &count, sizeof count);
  entries_.push_back(std::move(entry));
}

NamesakeNames NamesakeNames::Builder::build(const PhotoRegistry* masters) && {
  // Stable, so that of a key added twice the last count holds, as a map assigned twice keeps it.
  std::stable_sort(entries_.begin(), entries_.end(),
                   [](const Entry& a, const Entry& b) { return compare(a.key, b.key) < 0; });
  NamesakeNames names;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    // Only the last entry of a run of equal keys is kept; the kept ones close up towards the front
    // in the same pass, which preserves their order.
    if (i + 1 < entries_.size() && compare(entries_[i + 1].key, entries_[i].key) == 0) continue;
    if (kept != i) entries_[kept] = std::move(entries_[i]);
    ++kept;
  }
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(kept), entries_.end());
  // Most masters of a large catalog share their names: a byte each by rank, not 21.
  if (masters) {
    names.masters_ = masters;
    names.byRank_.assign(masters->masterRanks(), 0);
    kept = 0;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      std::uint32_t count = 0;
      std::memcpy(&count, entries_[i].folders.data(), sizeof count);
      const auto rank = masters->masterRank(entries_[i].key);
      // The byte holds the count plus one, so 0 can mean no entry: a count of 0 is stored as 1 and
      // 253 as 254. A count of 254 would collide with the marker 255 and stays in the list.
      if (rank && count < kElsewhere - 1) {
        names.byRank_[*rank] = static_cast<std::uint8_t>(count + 1);
        continue;
      }
      if (rank) names.byRank_[*rank] = kElsewhere;
      if (kept != i) entries_[kept] = std::move(entries_[i]);
      ++kept;
    }
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(kept), entries_.end());
  }
  entries_.shrink_to_fit();
  names.entries_ = std::move(entries_);
  return names;
}

std::size_t NamesakeNames::size() const {
  // A master marked kElsewhere also has an entry in the list, so its byte is left out to count it
  // once.
  return entries_.size() +
         static_cast<std::size_t>(std::count_if(byRank_.begin(), byRank_.end(),
                                                [](std::uint8_t byte) { return byte != 0 && byte != kElsewhere; }));
}

std::optional<std::size_t> NamesakeNames::find(std::string_view key) const {
  const PackedUuidText probe(key);
  if (masters_ && !byRank_.empty())
    if (const auto rank = masters_->masterRank(probe)) {
      const auto byte = byRank_[*rank];
      // A ranked master with byte 0 has no entry either, so the search can be skipped.
      if (byte == 0) return std::nullopt;
      if (byte != kElsewhere) return byte - 1U;
    }
  if (entries_.empty()) return std::nullopt;
  const auto at =
      std::lower_bound(entries_.begin(), entries_.end(), probe,
                       [](const Builder::Entry& entry, const PackedUuidText& k) { return compare(entry.key, k) < 0; });
  if (at == entries_.end() || compare(at->key, probe) != 0) return std::nullopt;
  std::uint32_t count = 0;
  std::memcpy(&count, at->folders.data(), sizeof count);
  return count;
}

}  // namespace tremoline::kit
