#include "support/kit/listing/capability_losses.h"

#include <gtest/gtest.h>

#include <string>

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
  // Below its own folder the writer adds a year, then a month and a day, or a year and its
  // "YYYY-MM-DD" day, or "Undated": nothing else, so a source's "Masters of Light" stays a row
  // to account for.
  const std::string dated = "(/(Undated|[0-9]{4}(/[0-9]{4}-[0-9]{2}-[0-9]{2}|/[0-9]{2}(/[0-9]{2})?)?))?";
  std::vector<AllowedLoss> recorded;
  for (const char* top : {"Masters", "Videos"}) {
    recorded.push_back({"folders", "", reason, "~" + std::string(top) + dated, true});
    recorded.push_back({"albums", "", reason, "~album:" + std::string(top) + dated, true});
  }
  return recorded;
}

std::vector<AllowedLoss> joined(std::vector<AllowedLoss> losses, const std::vector<AllowedLoss>& more) {
  losses.insert(losses.end(), more.begin(), more.end());
  return losses;
}

}  // namespace tremoline::kit::testing
