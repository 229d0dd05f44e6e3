#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "kit/model/packed_uuid_text.h"

namespace tremoline::kit {

/// The keyword ids of every version of a reading, by the version's uuid. A large catalog keeps one
/// entry for each of its versions until the version's part is written: an entry is the uuid's 17
/// bytes and where its ids start, and the ids lie in shared blocks of 32-bit words, where a sorted
/// map of 24-byte keys beside a block of its own for each version cost twice as much.
///
/// Filled in any order; the entries added are sorted when it is next looked in. Erasing leaves the
/// entry's place until `letHolesGo`. Not safe to share between threads unlocked, even to look in.
class KeywordLinks {
 public:
  KeywordLinks() = default;
  KeywordLinks(const KeywordLinks&) = delete;
  KeywordLinks& operator=(const KeywordLinks&) = delete;

  /// Sets the ids of `uuid`, as `map[uuid] = ids` does.
  void assign(std::string_view uuid, const std::vector<std::int64_t>& ids);
  /// The ids of `uuid` in the order given, empty for a version without keywords; none for a uuid
  /// not held.
  std::optional<std::vector<std::int64_t>> find(std::string_view uuid) const;
  std::size_t erase(std::string_view uuid);
  /// The uuids held.
  std::size_t size() const;
  /// Once erasing left at least as many places as live entries (and some thousands), the live
  /// entries and their ids move into storage of their own size. Answers whether they moved.
  bool letHolesGo();
  /// The places erasing left, until `letHolesGo`.
  std::size_t holes() const;

  static constexpr std::size_t kHolesAtLeast = 4096;

 private:
  struct Entry {
    PackedUuidText key;
    // Unaligned: an entry stays 21 bytes.
    std::array<std::uint8_t, sizeof(std::uint32_t)> at;
  };
  static constexpr std::uint32_t kErased = 0xffffffff;
  static constexpr std::uint32_t kNoIds = 0xfffffffe;
  static constexpr std::uint32_t kBlockShift = 14;
  static constexpr std::size_t kBlockWords = std::size_t{1} << kBlockShift;

  static std::uint32_t startOf(const Entry& entry);
  static void setStart(Entry& entry, std::uint32_t start);
  // Sorts the entries added since the last look, keeping of equal keys the last added.
  void settle() const;
  const Entry* located(std::string_view uuid) const;
  std::uint32_t store(const std::vector<std::int64_t>& ids);
  std::vector<std::int64_t> idsAt(std::uint32_t start) const;

  mutable std::vector<Entry> entries_;
  // The first entries in the order of their keys, no key twice.
  mutable std::size_t sorted_ = 0;
  // Of the sorted entries, those not erased.
  mutable std::size_t live_ = 0;
  std::vector<std::unique_ptr<std::uint32_t[]>> blocks_;
  std::size_t usedInLast_ = kBlockWords;
};

}  // namespace tremoline::kit
