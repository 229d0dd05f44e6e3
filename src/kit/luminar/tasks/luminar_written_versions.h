#pragma once

// The masters and images of the versions a Luminar run wrote: its collections are written after the
// last part, when the coordinator has forgotten the versions of the parts before and the entity
// generator their images.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kit/model/uuid_keyed_map.h"

namespace tremoline::kit {

class LuminarWrittenVersions {
 public:
  /// Notes that `versionUuid`, a version of `masterUuid`, was planned; a master's versions come
  /// one after the other, so each master's uuid is kept once.
  void add(const std::string& versionUuid, const std::string& masterUuid) {
    if (masters_.empty() || compare(masters_.back(), masterUuid) != 0) masters_.emplace_back(masterUuid);
    ofVersion_.try_emplace(UuidKey(versionUuid), Written{static_cast<std::uint32_t>(masters_.size() - 1), false, 0});
  }
  std::optional<std::string> masterOf(const std::string& versionUuid) const {
    const auto found = findUuid(ofVersion_, versionUuid);
    if (found == ofVersion_.end()) return std::nullopt;
    return masters_[found->second.master].text();
  }
  /// Notes the id of the image written for `versionUuid` as a version of `masterUuid`, as planned.
  void setImage(const std::string& versionUuid, const std::string& masterUuid, std::int64_t imageId) {
    const auto found = findUuid(ofVersion_, versionUuid);
    if (found != ofVersion_.end() && compare(masters_[found->second.master], masterUuid) == 0)
      found->second.image = imageId;
  }
  /// Whether the migration record of `versionUuid` is written; none for a version not planned.
  std::optional<bool> isMigrated(const std::string& versionUuid) const {
    const auto found = findUuid(ofVersion_, versionUuid);
    if (found == ofVersion_.end()) return std::nullopt;
    return found->second.migrated;
  }
  /// Notes that the migration record of `versionUuid`, a planned version, is written.
  void setMigrated(const std::string& versionUuid) {
    const auto found = findUuid(ofVersion_, versionUuid);
    if (found != ofVersion_.end()) found->second.migrated = true;
  }
  /// The image written for `versionUuid` as a version of `masterUuid`; none when none was.
  std::optional<std::int64_t> imageOf(const std::string& versionUuid, const std::string& masterUuid) const {
    const auto found = findUuid(ofVersion_, versionUuid);
    if (found == ofVersion_.end() || found->second.image == 0) return std::nullopt;
    if (compare(masters_[found->second.master], masterUuid) != 0) return std::nullopt;
    return found->second.image;
  }

 private:
  struct Written {
    std::uint32_t master = 0;
    bool migrated = false;
    // 0 until its part ran; no image row has id 0.
    std::int64_t image = 0;
  };
  // Keys as 16 bytes: a run notes every version it plans.
  std::vector<UuidKey> masters_;
  std::map<UuidKey, Written, UuidKeyLess> ofVersion_;
};

}  // namespace tremoline::kit
