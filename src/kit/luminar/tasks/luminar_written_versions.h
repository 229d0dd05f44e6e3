#pragma once

// The masters and images of the versions a Luminar run wrote: its collections are written after the
// last part, when the coordinator has forgotten the versions of the parts before and the entity
// generator their images.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kit/model/uuid_key.h"

namespace tremoline::kit {

class LuminarWrittenVersions {
 public:
  /// Room for this many versions and masters, so that the record does not grow by copies.
  void reserve(std::size_t versions, std::size_t masters = 0) {
    written_.reserve(versions);
    masters_.reserve(masters);
  }
  /// Notes that `versionUuid`, a version of `masterUuid`, was planned; a master's versions come
  /// one after the other, so each master's uuid is kept once. A version noted before stays as it was.
  void add(const std::string& versionUuid, const std::string& masterUuid) {
    if (masters_.empty() || compare(masters_.back(), masterUuid) != 0) masters_.emplace_back(masterUuid);
    if (find(versionUuid)) return;
    written_.push_back(Written{UuidKey(versionUuid), static_cast<std::uint32_t>(masters_.size() - 1), false, 0});
    runs_.push_back(written_.size() - 1);
    // A run is merged into the one before once it is a quarter of its size: a few sorted runs
    // to search, and each version moved a few times only.
    while (runs_.size() > 1) {
      const std::size_t last = runs_.back();
      const std::size_t before = runs_[runs_.size() - 2];
      if ((written_.size() - last) * 4 < last - before) break;
      std::inplace_merge(written_.begin() + static_cast<std::ptrdiff_t>(before),
                         written_.begin() + static_cast<std::ptrdiff_t>(last), written_.end(), byKey);
      runs_.pop_back();
    }
  }
  std::optional<std::string> masterOf(const std::string& versionUuid) const {
    const auto* found = find(versionUuid);
    if (!found) return std::nullopt;
    return masters_[found->master].text();
  }
  /// Notes the id of the image written for `versionUuid` as a version of `masterUuid`, as planned.
  void setImage(const std::string& versionUuid, const std::string& masterUuid, std::int64_t imageId) {
    auto* found = find(versionUuid);
    if (found && compare(masters_[found->master], masterUuid) == 0) found->image = imageId;
  }
  /// Whether the migration record of `versionUuid` is written; none for a version not planned.
  std::optional<bool> isMigrated(const std::string& versionUuid) const {
    const auto* found = find(versionUuid);
    if (!found) return std::nullopt;
    return found->migrated;
  }
  /// Notes that the migration record of `versionUuid`, a planned version, is written.
  void setMigrated(const std::string& versionUuid) {
    if (auto* found = find(versionUuid)) found->migrated = true;
  }
  /// The image written for `versionUuid` as a version of `masterUuid`; none when none was.
  std::optional<std::int64_t> imageOf(const std::string& versionUuid, const std::string& masterUuid) const {
    const auto* found = find(versionUuid);
    if (!found || found->image == 0) return std::nullopt;
    if (compare(masters_[found->master], masterUuid) != 0) return std::nullopt;
    return found->image;
  }

 private:
  struct Written {
    UuidKey version;
    std::uint32_t master = 0;
    bool migrated = false;
    // 0 until its part ran; no image row has id 0.
    std::int64_t image = 0;
  };
  static bool byKey(const Written& a, const Written& b) { return compare(a.version, b.version) < 0; }
  const Written* find(const std::string& versionUuid) const {
    const auto compact = UuidKey::compact(versionUuid);
    const auto less = [&](const Written& w) {
      return compact ? compare(w.version, *compact) < 0 : compare(w.version, versionUuid) < 0;
    };
    const auto equal = [&](const Written& w) {
      return compact ? compare(w.version, *compact) == 0 : compare(w.version, versionUuid) == 0;
    };
    for (std::size_t run = 0; run < runs_.size(); ++run) {
      const auto first = written_.begin() + static_cast<std::ptrdiff_t>(runs_[run]);
      const auto last = run + 1 < runs_.size() ? written_.begin() + static_cast<std::ptrdiff_t>(runs_[run + 1])
                                               : written_.end();
      const auto at = std::partition_point(first, last, less);
      if (at != last && equal(*at)) return &*at;
    }
    return nullptr;
  }
  Written* find(const std::string& versionUuid) {
    return const_cast<Written*>(std::as_const(*this).find(versionUuid));
  }
  // Keys as 16 bytes: a run notes every version it plans. Sorted runs in one vector (each run
  // starts at its entry of `runs_`), not a tree of a node a version.
  std::vector<UuidKey> masters_;
  std::vector<Written> written_;
  std::vector<std::size_t> runs_;
};

}  // namespace tremoline::kit
