#include "kit/model/keyword_links.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <utility>

namespace tremoline::kit {

std::uint32_t KeywordLinks::startOf(const Entry& entry) {
  std::uint32_t start = 0;
  std::memcpy(&start, entry.at.data(), sizeof start);
  return start;
}

void KeywordLinks::setStart(Entry& entry, std::uint32_t start) { std::memcpy(entry.at.data(), &start, sizeof start); }

// The words of a list: its count, doubled, plus one where each id takes two words; then the ids. A
// catalog's keyword ids fit one word. A list longer than a block has a block of its own.
std::uint32_t KeywordLinks::store(const std::vector<std::int64_t>& ids) {
  if (ids.empty()) return kNoIds;
  // No image has two thousand million keywords: the count always fits.
  const auto count = static_cast<std::uint32_t>(std::min<std::size_t>(ids.size(), 0x7fffffff));
  const bool wide = std::any_of(ids.begin(), ids.begin() + count, [](std::int64_t id) {
    return id < std::numeric_limits<std::int32_t>::min() || id > std::numeric_limits<std::int32_t>::max();
  });
  const std::size_t words = 1 + std::size_t{count} * (wide ? 2 : 1);
  if (usedInLast_ + words > kBlockWords) {
    // The last block's last word stays below the two marks.
    if (blocks_.size() + 2 >= std::size_t{1} << (32 - kBlockShift))
      throw std::length_error("keyword links beyond 2^32 words");
    blocks_.push_back(std::make_unique_for_overwrite<std::uint32_t[]>(std::max(words, kBlockWords)));
    usedInLast_ = 0;
  }
  const auto start = static_cast<std::uint32_t>(((blocks_.size() - 1) << kBlockShift) + usedInLast_);
  auto* word = blocks_.back().get() + usedInLast_;
  // A list of a block of its own fills it.
  usedInLast_ += words;
  *word++ = count * 2 + (wide ? 1 : 0);
  for (std::uint32_t i = 0; i < count; ++i) {
    const auto bits = static_cast<std::uint64_t>(ids[i]);
    *word++ = static_cast<std::uint32_t>(bits);
    if (wide) *word++ = static_cast<std::uint32_t>(bits >> 32);
  }
  return start;
}

std::vector<std::int64_t> KeywordLinks::idsAt(std::uint32_t start) const {
  std::vector<std::int64_t> ids;
  if (start == kNoIds) return ids;
  const auto* word = blocks_[start >> kBlockShift].get() + (start & (kBlockWords - 1));
  const std::uint32_t count = *word / 2;
  const bool wide = *word % 2 != 0;
  ++word;
  ids.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    if (wide) {
      ids.push_back(static_cast<std::int64_t>(std::uint64_t{word[0]} | std::uint64_t{word[1]} << 32));
      word += 2;
    } else {
      ids.push_back(static_cast<std::int32_t>(*word++));
    }
  }
  return ids;
}

void KeywordLinks::assign(std::string_view uuid, const std::vector<std::int64_t>& ids) {
  if (entries_.size() == entries_.capacity()) {
    // Grown by a quarter, not doubled: a reading's every version has an entry, and the array
    // stays at the size it reached to the parts.
    entries_.reserve(entries_.size() + entries_.size() / 4 + 1024);
  }
  Entry entry{PackedUuidText(uuid), {}};
  setStart(entry, store(ids));
  // Versions read in the order of their uuids stay sorted as they come.
  const bool inOrder = sorted_ == entries_.size() && (sorted_ == 0 || compare(entries_.back().key, entry.key) < 0);
  entries_.push_back(std::move(entry));
  if (inOrder) {
    ++sorted_;
    ++live_;
  }
}

void KeywordLinks::settle() const {
  if (sorted_ == entries_.size()) return;
  const auto less = [](const Entry& a, const Entry& b) { return compare(a.key, b.key) < 0; };
  const auto middle = entries_.begin() + static_cast<std::ptrdiff_t>(sorted_);
  // Stable, so that of equal keys the one added last comes last.
  std::stable_sort(middle, entries_.end(), less);
  std::inplace_merge(entries_.begin(), middle, entries_.end(), less);
  std::size_t kept = 0;
  live_ = 0;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (i + 1 < entries_.size() && compare(entries_[i + 1].key, entries_[i].key) == 0) continue;
    if (kept != i) entries_[kept] = std::move(entries_[i]);
    if (startOf(entries_[kept]) != kErased) ++live_;
    ++kept;
  }
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(kept), entries_.end());
  sorted_ = entries_.size();
}

const KeywordLinks::Entry* KeywordLinks::located(std::string_view uuid) const {
  settle();
  const PackedUuidText probe(uuid);
  const auto at =
      std::lower_bound(entries_.begin(), entries_.end(), probe,
                       [](const Entry& entry, const PackedUuidText& key) { return compare(entry.key, key) < 0; });
  if (at == entries_.end() || compare(at->key, probe) != 0 || startOf(*at) == kErased) return nullptr;
  return &*at;
}

std::optional<std::vector<std::int64_t>> KeywordLinks::find(std::string_view uuid) const {
  const auto* entry = located(uuid);
  if (!entry) return std::nullopt;
  return idsAt(startOf(*entry));
}

std::size_t KeywordLinks::erase(std::string_view uuid) {
  auto* entry = const_cast<Entry*>(located(uuid));
  if (!entry) return 0;
  setStart(*entry, kErased);
  --live_;
  return 1;
}

std::size_t KeywordLinks::size() const {
  settle();
  return live_;
}

std::size_t KeywordLinks::holes() const {
  settle();
  return entries_.size() - live_;
}

bool KeywordLinks::letHolesGo() {
  const std::size_t holes = this->holes();
  if (holes < kHolesAtLeast || holes < live_) return false;
  std::vector<Entry> kept;
  kept.reserve(live_);
  KeywordLinks moved;
  for (auto& entry : entries_) {
    const auto start = startOf(entry);
    if (start == kErased) continue;
    Entry live{std::move(entry.key), {}};
    setStart(live, moved.store(idsAt(start)));
    kept.push_back(std::move(live));
  }
  entries_ = std::move(kept);
  blocks_ = std::move(moved.blocks_);
  usedInLast_ = moved.usedInLast_;
  sorted_ = live_ = entries_.size();
  return true;
}

}  // namespace tremoline::kit
