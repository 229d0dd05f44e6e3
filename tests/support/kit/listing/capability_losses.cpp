#include "support/kit/listing/capability_losses.h"

#include <gtest/gtest.h>

namespace tremoline::kit::testing {

std::vector<AllowedLoss> capabilityLosses(const DestinationCapabilities& capabilities) {
  std::vector<AllowedLoss> losses;
  for (const auto& loss : capabilities.losses)
    for (const auto& field : loss.fields)
      losses.push_back({field.section, field.field, loss.text(), field.row, field.onlyAdded, {}, !field.onlyAdded});
  return losses;
}

std::vector<AllowedLoss> capabilityLosses(const CatalogType& destination, const std::string& generation) {
  const auto* row = DestinationCapabilities::of(destination, generation);
  if (!row) {
    ADD_FAILURE() << "no capability row for " << destination.name();
    return {};
  }
  return capabilityLosses(*row);
}

std::vector<AllowedLoss> folderTreeLayoutRecording() {
  const char* reason = "the writer's dated folders of the files";
  return {{"folders", "", reason, "Masters", true},
          {"folders", "", reason, "Videos", true},
          {"albums", "", reason, "album:Masters", true},
          {"albums", "", reason, "album:Videos", true}};
}

std::vector<AllowedLoss> joined(std::vector<AllowedLoss> losses, const std::vector<AllowedLoss>& more) {
  losses.insert(losses.end(), more.begin(), more.end());
  return losses;
}

}  // namespace tremoline::kit::testing
