/*
 * Copies a master's facts into a plain value that outlives it, the texts only as asked for, and
 * takes the file name from the copied path.
 */
#include "kit/reader/written_photos.h"

#include <filesystem>

namespace tremoline::kit {

MasterFacts MasterFacts::of(const MasterDefinition& master, unsigned texts) {
  MasterFacts facts;
  facts.uuid = master.uuid();
  if (texts & kNames) {
    facts.fileName = master.fileName();
    facts.originalFileName = master.originalFileName();
  }
  if (texts & kPath) facts.masterPath = master.masterPath();
  // For a master of another type the cast gives null, so the field stays none, just as when
  // `kAlternate` was not asked for.
  if (texts & kAlternate)
    if (const auto* paired = dynamic_cast<const MasterWithAlternate*>(&master))
      facts.alternateMasterUuid = paired->alternateMasterUuid();
  if (texts & kImport) facts.importUuid = master.importUuid();
  facts.fileFormat = master.fileFormat();
  facts.isTrulyRaw = master.isTrulyRaw();
  facts.hasCaptureDate = master.captureDate().has_value();
  return facts;
}

std::optional<std::string> MasterFacts::masterFileName() const {
  // Facts taken without `kPath` end here too, whatever path the master has.
  if (!masterPath) return std::nullopt;
  // "/a/b.jpg" gives "b.jpg"; a path ending in "/" gives an empty text, not none.
  return std::filesystem::path(*masterPath).filename().string();
}

}  // namespace tremoline::kit
