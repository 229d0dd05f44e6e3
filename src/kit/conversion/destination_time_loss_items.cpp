// Which masters lose their own capture time where a destination's image is its version.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "kit/conversion/conversion_coordinator.h"
#include "kit/conversion/destination_loss_items.h"
#include "kit/conversion/loss_item_names.h"

namespace tremoline::kit::loss_items {

MasterLossTest luminarMasterTimeTest(const ConversionCoordinator& coordinator) {
  return [&coordinator](const std::string& masterUuid, const std::vector<VersionDefinitionPtr>& versions) {
    std::vector<CatalogObjectProxy> items;
    const auto master = coordinator.master(masterUuid);
    const auto own = master ? master->captureDate() : std::nullopt;
    if (!own || versions.empty()) return items;
    // Each version's image shows its own time, or the master's where it has none; Luminar keeps
    // whole seconds, so the master's time is kept where an image shows its second.
    const auto second = [](Date date) { return std::chrono::floor<std::chrono::seconds>(date); };
    for (const auto& version : versions) {
      const auto date = version->captureDate();
      if (!date || second(*date) == second(*own)) return items;
    }
    items.push_back(CatalogObjectProxy::named(
        CatalogObjectProxy::Case::master, lossItemName(*master, masterUuid, &coordinator) + ": its version's time"));
    return items;
  };
}

}  // namespace tremoline::kit::loss_items
