#pragma once

// The masters of the versions a Luminar run wrote: its collections are written after the last part,
// when the coordinator has forgotten the versions of the parts before.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace tremoline::kit {

class LuminarWrittenVersions {
 public:
  /// Notes that `versionUuid`, a version of `masterUuid`, was planned; a master's versions come
  /// one after the other, so each master's uuid is kept once.
  void add(const std::string& versionUuid, const std::string& masterUuid) {
    if (masters_.empty() || masters_.back() != masterUuid) masters_.push_back(masterUuid);
    ofVersion_.try_emplace(versionUuid, static_cast<std::uint32_t>(masters_.size() - 1));
  }
  std::optional<std::string> masterOf(const std::string& versionUuid) const {
    const auto found = ofVersion_.find(versionUuid);
    if (found == ofVersion_.end()) return std::nullopt;
    return masters_[found->second];
  }

 private:
  std::vector<std::string> masters_;
  std::unordered_map<std::string, std::uint32_t> ofVersion_;
};

}  // namespace tremoline::kit
