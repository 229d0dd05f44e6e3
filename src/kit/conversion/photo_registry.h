#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kit/metadata/photo_color_tag.h"
#include "kit/model/packed_uuid_text.h"

namespace tremoline::kit {

/// The run's photos as the users of the whole run ask for them (counts, a version's master, a
/// master's versions, a version's colour label), a few bytes a photo: the objects themselves are
/// made and let go a part at a time, while these stay for the run.
///
/// Versions and masters are numbered by rank, in the order of their uuid texts (the order of the
/// coordinator's maps, which the report's items keep). Filled with `addMaster` and `addVersion` in
/// any order, then `seal`ed once before it is looked in; unchanged after, but for `markStackMember`.
/// A version's master that was not added as a master is given a rank too, not `registered`.
class PhotoRegistry {
 public:
  static constexpr std::uint32_t kNone = UINT32_MAX;

  /// Room for this many, for a registry filled from lists of known sizes.
  void reserve(std::size_t masters, std::size_t versions);
  void addMaster(std::string_view uuid) { addMaster(PackedUuidText(uuid)); }
  void addMaster(const PackedUuidText& uuid);
  /// Another master names `uuid` as its pair; one not added is only kept among the named texts.
  void nameAsPair(std::string_view uuid);
  /// `copyName`: a copy's own name (none for the master's version), which the report names it by.
  void addVersion(std::string_view uuid, std::string_view masterUuid, PhotoColorTag colorTag, bool isMasterVersion,
                  std::string_view copyName = {}) {
    addVersion(PackedUuidText(uuid), masterUuid, colorTag, isMasterVersion, copyName);
  }
  void addVersion(const PackedUuidText& uuid, std::string_view masterUuid, PhotoColorTag colorTag, bool isMasterVersion,
                  std::string_view copyName = {});
  void seal();

  std::size_t versionCount() const { return versions_.size(); }
  /// The masters added (not those only named by a version).
  std::size_t masterCount() const { return registeredMasters_; }
  /// Every master rank, also of the masters only named by a version.
  std::size_t masterRanks() const { return masters_.size(); }

  std::optional<std::uint32_t> versionRank(std::string_view uuid) const;
  std::optional<std::uint32_t> versionRank(const PackedUuidText& uuid) const;
  std::optional<std::uint32_t> masterRank(std::string_view uuid) const;
  std::optional<std::uint32_t> masterRank(const PackedUuidText& uuid) const;
  const PackedUuidText& versionUuid(std::uint32_t rank) const { return versions_[rank]; }
  const PackedUuidText& masterUuid(std::uint32_t rank) const { return masters_[rank]; }
  std::uint32_t masterOf(std::uint32_t versionRank) const { return versionMasters_[versionRank]; }
  PhotoColorTag colorTag(std::uint32_t versionRank) const {
    return static_cast<PhotoColorTag>(versionFacts_[versionRank] & kColorMask);
  }
  bool isMasterVersion(std::uint32_t versionRank) const { return versionFacts_[versionRank] & kMasterVersion; }
  /// A copy's own name; empty for a master's version and a copy without one.
  std::string_view copyName(std::uint32_t versionRank) const;
  bool isStackMember(std::uint32_t versionRank) const { return versionFacts_[versionRank] & kStackMember; }
  void markStackMember(std::uint32_t versionRank) { versionFacts_[versionRank] |= kStackMember; }
  bool isRegistered(std::uint32_t masterRank) const { return masterFacts_[masterRank] & kRegistered; }
  /// Whether the run knows this version but never writes it: its master was named by it alone, never
  /// added (the reader could not give it). False for a uuid the registry does not know.
  bool isOfUnregisteredMaster(std::string_view versionUuid) const {
    const auto rank = versionRank(versionUuid);
    return rank && !isRegistered(masterOf(*rank));
  }
  /// The same of a master: named by a version of the run, never added.
  bool isUnregisteredMaster(std::string_view masterUuid) const {
    const auto rank = masterRank(masterUuid);
    return rank && !isRegistered(*rank);
  }
  /// Whether another master names the master of this uuid as its pair (its versions are asked for
  /// by the pair's part).
  bool isNamedAsPair(std::string_view masterUuid) const;
  /// The versions of a master, by rank, in their order.
  std::span<const std::uint32_t> versionsOf(std::uint32_t masterRank) const {
    return {versionsByMaster_.data() + firstOfMaster_[masterRank],
            versionsByMaster_.data() + firstOfMaster_[masterRank + 1]};
  }

 private:
  static constexpr std::uint8_t kColorMask = 0x0f, kMasterVersion = 0x10, kStackMember = 0x20;
  static constexpr std::uint8_t kRegistered = 0x01, kNamedAsPair = 0x02;
  void sortMasters();

  std::vector<PackedUuidText> versions_;
  std::vector<std::uint32_t> versionMasters_;
  std::vector<std::uint8_t> versionFacts_;
  std::vector<PackedUuidText> masters_;
  std::vector<std::uint8_t> masterFacts_;
  // Built at `seal`, when both arrays take their last order.
  PackedUuidGuide versionGuide_;
  PackedUuidGuide masterGuide_;
  // A master's versions are versionsByMaster_[firstOfMaster_[m], firstOfMaster_[m + 1]).
  std::vector<std::uint32_t> firstOfMaster_;
  std::vector<std::uint32_t> versionsByMaster_;
  // Until `seal`: each version's master uuid, and the pairs named before their masters were added.
  std::vector<PackedUuidText> pendingMasterUuids_;
  std::vector<PackedUuidText> namedPairs_;
  // The copies' names by version rank (by the order of adding until `seal`): few versions are copies.
  std::vector<std::pair<std::uint32_t, std::string>> copyNames_;
  std::size_t registeredMasters_ = 0;
  bool sealed_ = false;
};

}  // namespace tremoline::kit
