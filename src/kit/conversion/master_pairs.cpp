#include "kit/conversion/master_pairs.h"

#include "kit/conversion/conversion_coordinator.h"

namespace tremoline::kit {

bool isPairCompanion(const MasterDefinition& master, const ConversionCoordinator& coordinator) {
  const auto* paired = dynamic_cast<const MasterWithAlternate*>(&master);
  if (!paired) return false;
  const auto alternateUuid = paired->alternateMasterUuid();
  if (!alternateUuid || *alternateUuid == master.uuid()) return false;
  const auto alternate = coordinator.master(*alternateUuid);
  if (!alternate) return false;
  if (alternate->isTrulyRaw() != master.isTrulyRaw()) return alternate->isTrulyRaw();
  return master.uuid() > *alternateUuid;
}

}  // namespace tremoline::kit
