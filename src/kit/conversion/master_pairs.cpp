#include "kit/conversion/master_pairs.h"

#include <numeric>
#include <optional>
#include <string>

#include "kit/conversion/conversion_coordinator.h"
#include "kit/conversion/loss_item_names.h"
#include "platform/dispatch/concurrent_iteration.h"

namespace tremoline::kit {

namespace {
// By the facts of the pair's other master, which need not be held.
bool isCompanionOf(const std::string& uuid, const std::optional<std::string>& alternateUuid, bool isTrulyRaw,
                   ImageType fileFormat, const ConversionCoordinator& coordinator) {
  if (!alternateUuid || *alternateUuid == uuid) return false;
  const auto alternate = coordinator.masterFacts(*alternateUuid, MasterFacts::kNoTexts);
  if (!alternate) return false;
  if (alternate->isTrulyRaw != isTrulyRaw) return alternate->isTrulyRaw;
  // A DNG is no raw file by this test: beside a JPEG, the JPEG is still the pair's second file.
  const bool jpeg = fileFormat == ImageType::JPG;
  if (jpeg != (alternate->fileFormat == ImageType::JPG)) return jpeg;
  return uuid > *alternateUuid;
}
}  // namespace

bool isPairCompanion(const MasterDefinition& master, const ConversionCoordinator& coordinator) {
  const auto* paired = dynamic_cast<const MasterWithAlternate*>(&master);
  if (!paired) return false;
  return isCompanionOf(master.uuid(), paired->alternateMasterUuid(), master.isTrulyRaw(), master.fileFormat(),
                       coordinator);
}

bool isPairCompanion(const MasterFacts& master, const ConversionCoordinator& coordinator) {
  return isCompanionOf(master.uuid, master.alternateMasterUuid, master.isTrulyRaw, master.fileFormat, coordinator);
}

namespace {
// By the run's registry, which knows every version also while they are made a part at a time.
bool hasVersions(const ConversionCoordinator& coordinator, const std::string& masterUuid) {
  const auto& photos = coordinator.photoRegistry();
  const auto rank = photos.masterRank(masterUuid);
  return rank && !photos.versionsOf(*rank).empty();
}
}  // namespace

std::vector<CatalogObjectProxy> versionlessPairCompanions(const ConversionCoordinator& coordinator) {
  std::vector<CatalogObjectProxy> items;
  coordinator.forEachMasterFacts([&](const std::string& uuid, const MasterFacts* master) {
    if (!master || !isPairCompanion(*master, coordinator) || hasVersions(coordinator, uuid)) return;
    items.push_back(
        CatalogObjectProxy::named(CatalogObjectProxy::Case::master, lossItemName(*master, uuid, &coordinator)));
  });
  return items;
}

std::vector<CatalogObjectProxy> undatedPairCompanionFiles(const ConversionCoordinator& coordinator) {
  struct Companion {
    std::string name;
    std::optional<std::string> path;
  };
  // The catalog is asked in turn; only the files are read on every processor.
  std::vector<Companion> dated;
  coordinator.forEachMasterFacts([&](const std::string& uuid, const MasterFacts* master) {
    if (!master || !master->hasCaptureDate || !isPairCompanion(*master, coordinator) || hasVersions(coordinator, uuid))
      return;
    dated.push_back({lossItemName(*master, uuid, &coordinator), master->masterPath});
  });
  std::vector<std::size_t> indexes(dated.size());
  std::iota(indexes.begin(), indexes.end(), std::size_t{0});
  std::vector<char> undated(dated.size(), 0);
  platform::concurrentForEach(indexes, [&](std::size_t i) { undated[i] = fileWithoutCaptureTime(dated[i].path); });
  std::vector<CatalogObjectProxy> items;
  for (std::size_t i = 0; i < dated.size(); ++i)
    if (undated[i]) items.push_back(CatalogObjectProxy::named(CatalogObjectProxy::Case::master, dated[i].name));
  return items;
}

}  // namespace tremoline::kit
