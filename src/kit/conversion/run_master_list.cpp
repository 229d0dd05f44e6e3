/*
 * Lists the run's masters either as objects or as ranks in the photo registry. `of` picks the form
 * once, and byRank_ steers each later access. In the rank form a master is fetched from the
 * coordinator when asked for, so the coordinator must outlive the list.
 */
#include "kit/conversion/run_master_list.h"

#include "kit/conversion/conversion_coordinator.h"
#include "kit/reader/engine_support.h"

namespace tremoline::kit {

std::optional<RunMasterList> RunMasterList::of(const ConversionCoordinator& coordinator) {
  RunMasterList list(coordinator);
  if (!coordinator.registersPhotosByPart()) {
    auto masters = coordinator.masters();
    if (!masters) return std::nullopt;
    list.objects_ = std::move(*masters);
    return list;
  }
  if (!capability<HasMasters>(coordinator.readerPointer())) return std::nullopt;
  // The registry's ranks follow the uuid texts, as the reader's list does; a rank only named by a
  // version is no master of the reader.
  const auto& registry = coordinator.photoRegistry();
  list.byRank_ = true;
  list.ranks_.reserve(registry.masterCount());
  // Positions and ranks part once a rank is skipped: with ranks 0, 1, 2 and 1 unregistered,
  // position 1 holds rank 2.
  for (std::uint32_t rank = 0; rank < registry.masterRanks(); ++rank)
    if (registry.isRegistered(rank)) list.ranks_.push_back(rank);
  return list;
}

MasterDefinitionPtr RunMasterList::operator[](std::size_t at) const {
  if (!byRank_) return objects_[at];
  // Tested before the lookup, because kLetGo is UINT32_MAX and would index past the registry's
  // masters.
  if (ranks_[at] == kLetGo) return nullptr;
  return coordinator_->master(coordinator_->photoRegistry().masterUuid(ranks_[at]).text());
}

std::optional<MasterFacts> RunMasterList::facts(std::size_t at, unsigned texts) const {
  if (!byRank_) return objects_[at] ? std::optional(MasterFacts::of(*objects_[at], texts)) : std::nullopt;
  if (ranks_[at] == kLetGo) return std::nullopt;
  return coordinator_->masterFacts(coordinator_->photoRegistry().masterUuid(ranks_[at]).text(), texts);
}

std::vector<std::string> RunMasterList::uuidsOf(std::size_t first, std::size_t count) const {
  std::vector<std::string> uuids;
  // The last part may be short: with 10 masters, first 8 and count 5 end at 10.
  const auto end = std::min(size(), first + count);
  for (std::size_t at = first; at < end; ++at) {
    if (!byRank_) {
      if (objects_[at]) uuids.push_back(objects_[at]->uuid());
    } else if (ranks_[at] != kLetGo) {
      uuids.push_back(coordinator_->photoRegistry().masterUuid(ranks_[at]).text());
    }
  }
  return uuids;
}

// The slot is emptied, not erased, so size() and the other masters' positions hold during a walk.
void RunMasterList::letGo(std::size_t at) {
  if (byRank_)
    ranks_[at] = kLetGo;
  else
    objects_[at].reset();
}

}  // namespace tremoline::kit
