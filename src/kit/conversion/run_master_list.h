#pragma once

// The masters a writer walks part by part. In a run that makes its photos a part at a time the
// list holds the masters' ranks in the run's registry, 4 bytes a master: a list of the objects
// kept a reference to every master at the moment the run holds the most, the start of the parts.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kit/model/catalog_definitions.h"
#include "kit/reader/written_photos.h"

namespace tremoline::kit {

class ConversionCoordinator;

class RunMasterList {
 public:
  /// The run's masters in the order the reader lists them (that of their uuids); none when the
  /// reader has no masters.
  static std::optional<RunMasterList> of(const ConversionCoordinator& coordinator);
  static RunMasterList none(const ConversionCoordinator& coordinator) { return RunMasterList(coordinator); }

  std::size_t size() const { return byRank_ ? ranks_.size() : objects_.size(); }
  /// The master at `at`; null once let go.
  MasterDefinitionPtr operator[](std::size_t at) const;
  /// The facts of the master at `at` (`ConversionCoordinator::masterFacts`), without making it;
  /// none once let go.
  std::optional<MasterFacts> facts(std::size_t at, unsigned texts = MasterFacts::kAllTexts) const;
  /// The uuids of the masters of [first, first + count) not let go, in their order.
  std::vector<std::string> uuidsOf(std::size_t first, std::size_t count) const;
  /// The list holds the master at `at` no more (a written master is not asked for again).
  void letGo(std::size_t at);

  /// Orders the masters by `key(facts)`, equal keys in their order; drops those without facts
  /// (let go).
  template <class Key>
  void stableSortBy(const Key& key) {
    using Value = decltype(key(std::declval<const MasterFacts&>()));
    std::vector<std::pair<Value, std::size_t>> keyed;
    keyed.reserve(size());
    for (std::size_t at = 0; at < size(); ++at)
      if (const auto master = facts(at)) keyed.emplace_back(key(*master), at);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    if (byRank_) {
      std::vector<std::uint32_t> ranks;
      ranks.reserve(keyed.size());
      for (const auto& entry : keyed) ranks.push_back(ranks_[entry.second]);
      ranks_ = std::move(ranks);
    } else {
      std::vector<MasterDefinitionPtr> objects;
      objects.reserve(keyed.size());
      for (const auto& entry : keyed) objects.push_back(std::move(objects_[entry.second]));
      objects_ = std::move(objects);
    }
  }

 private:
  static constexpr std::uint32_t kLetGo = UINT32_MAX;
  explicit RunMasterList(const ConversionCoordinator& coordinator) : coordinator_(&coordinator) {}

  const ConversionCoordinator* coordinator_;
  bool byRank_ = false;
  std::vector<std::uint32_t> ranks_;
  std::vector<MasterDefinitionPtr> objects_;
};

}  // namespace tremoline::kit
