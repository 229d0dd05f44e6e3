// Which sidecars a folder catalog reads, and which masters its sidecar options keep versions for.

#include <algorithm>

#include "kit/folders/finder_catalog_helper.h"
#include "kit/metadata/file_types.h"
#include "kit/sidecars/sidecar_definitions.h"

namespace tremoline::kit {

namespace {

using Option = CatalogHelperConfigurationOption::Case;

std::optional<SideCarType> kindOf(const std::string& path) { return sideCarTypeFromExtension(pathExtension(path)); }

// The last finderFilterOnSideCar option, whose kinds are the only ones read; null without one.
const CatalogHelperConfigurationOption* sideCarFilter(const CatalogHelperConfiguration& configuration) {
  const CatalogHelperConfigurationOption* last = nullptr;
  for (const auto& option : configuration.backingArray) {
    if (option.optionCase() == Option::finderFilterOnSideCar) last = &option;
  }
  return last;
}

}  // namespace

std::vector<std::string> FinderCatalogHelper::sideCarsToRead(const std::vector<std::string>& sidecars) const {
  const auto* filter = sideCarFilter(configuration_);
  if (!filter) return sidecars;
  const auto& kinds = filter->sideCarTypes();
  std::vector<std::string> kept;
  for (const auto& sidecar : sidecars) {
    const auto kind = kindOf(sidecar);
    if (kind && std::find(kinds.begin(), kinds.end(), *kind) != kinds.end()) kept.push_back(sidecar);
  }
  return kept;
}

bool FinderCatalogHelper::keepsVersionsOf(const FinderMasterDefinition& master) const {
  // Only the kinds read are the master's sidecars here.
  const auto& sidecars = master.sideCars();
  if (configuration_.contains(Option::finderExcludeVersionWithoutAppSpecificSideCar) &&
      (sidecars.empty() || (sidecars.size() == 1 && kindOf(sidecars.front()) == SideCarType::xmp)))
    return false;
  // Asked for some kinds, a master with none of them has no version; an empty list asks for none.
  const auto* filter = sideCarFilter(configuration_);
  return !filter || filter->sideCarTypes().empty() || !sidecars.empty();
}

}  // namespace tremoline::kit
