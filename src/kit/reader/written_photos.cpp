#include "kit/reader/written_photos.h"

#include <filesystem>

namespace tremoline::kit {

MasterFacts MasterFacts::of(const MasterDefinition& master) {
  MasterFacts facts;
  facts.uuid = master.uuid();
  facts.fileName = master.fileName();
  facts.originalFileName = master.originalFileName();
  facts.masterPath = master.masterPath();
  if (const auto* paired = dynamic_cast<const MasterWithAlternate*>(&master))
    facts.alternateMasterUuid = paired->alternateMasterUuid();
  facts.importUuid = master.importUuid();
  facts.fileFormat = master.fileFormat();
  facts.isTrulyRaw = master.isTrulyRaw();
  facts.hasCaptureDate = master.captureDate().has_value();
  return facts;
}

std::optional<std::string> MasterFacts::masterFileName() const {
  if (!masterPath) return std::nullopt;
  return std::filesystem::path(*masterPath).filename().string();
}

}  // namespace tremoline::kit
