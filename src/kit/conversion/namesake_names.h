#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "kit/conversion/photo_registry.h"
#include "kit/model/packed_uuid_text.h"

namespace tremoline::kit {

/// Which items of a run share their names with others, by the item's key (a master's uuid, a video's
/// after "video:"), and how many of its innermost folders the report puts before the name to tell
/// them apart. A large catalog has a shared name for most of its photos: an entry is the key's 17
/// bytes and the count, and the name is made again from the item when the report asks for it.
class NamesakeNames {
 public:
  NamesakeNames() = default;

  /// Takes the keys in any order; of a key added twice the last count holds.
  class Builder {
   public:
    void add(std::string_view key, std::size_t folders);
    /// Room for this many keys.
    void reserve(std::size_t count) { entries_.reserve(count); }
    /// With the run's registry, a master's count is a byte by its rank rather than an entry of
    /// its own; the registry must outlive the names.
    NamesakeNames build(const PhotoRegistry* masters = nullptr) &&;

   private:
    friend class NamesakeNames;
    struct Entry {
      PackedUuidText key;
      // Unaligned: an entry stays 21 bytes.
      std::array<std::uint8_t, sizeof(std::uint32_t)> folders;
    };
    std::vector<Entry> entries_;
  };

  /// How many folders the item's name takes; none when its name is its own.
  std::optional<std::size_t> find(std::string_view key) const;
  std::size_t size() const;

 private:
  // By master rank: 0 for a name of its own, the count plus one, or kElsewhere for a count kept
  // among the entries (one too large for the byte).
  static constexpr std::uint8_t kElsewhere = 255;
  const PhotoRegistry* masters_ = nullptr;
  std::vector<std::uint8_t> byRank_;
  std::vector<Builder::Entry> entries_;
};

}  // namespace tremoline::kit
