#include "kit/conversion/master_pairs.h"

#include "kit/conversion/conversion_coordinator.h"
#include "kit/conversion/loss_item_names.h"

namespace tremoline::kit {

bool isPairCompanion(const MasterDefinition& master, const ConversionCoordinator& coordinator) {
  const auto* paired = dynamic_cast<const MasterWithAlternate*>(&master);
  if (!paired) return false;
  const auto alternateUuid = paired->alternateMasterUuid();
  if (!alternateUuid || *alternateUuid == master.uuid()) return false;
  const auto alternate = coordinator.master(*alternateUuid);
  if (!alternate) return false;
  if (alternate->isTrulyRaw() != master.isTrulyRaw()) return alternate->isTrulyRaw();
  // A DNG is no raw file by this test: beside a JPEG, the JPEG is still the pair's second file.
  const bool jpeg = master.fileFormat() == ImageType::JPG;
  if (jpeg != (alternate->fileFormat() == ImageType::JPG)) return jpeg;
  return master.uuid() > *alternateUuid;
}

std::vector<CatalogObjectProxy> versionlessPairCompanions(const ConversionCoordinator& coordinator) {
  std::vector<CatalogObjectProxy> items;
  for (const auto& [uuid, master] : coordinator.masterPhotoUuids()) {
    if (!master || !isPairCompanion(*master, coordinator)) continue;
    const auto versions = coordinator.versions(*master);
    if (versions && !versions->empty()) continue;
    items.push_back(
        CatalogObjectProxy::named(CatalogObjectProxy::Case::master, lossItemName(*master, uuid, &coordinator)));
  }
  return items;
}

}  // namespace tremoline::kit
