#pragma once

// A catalog's masters handed over a part at a time, each master with all its versions: a listing
// or a conversion of a large catalog holds one part, not the catalog.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "kit/reader/catalog_helper.h"

namespace tremoline::kit {

/// Some masters of a catalog with all their versions.
struct MasterChunk {
  std::vector<MasterDefinitionPtr> masters;
  /// Each master's versions in the order `HasVersions::versions(master)` gives them; a master the
  /// reader gives no versions for has no entry.
  std::unordered_map<std::string, std::vector<VersionDefinitionPtr>> versions;

  /// The versions of one of the masters, as `HasVersions::versions(master)` answers.
  std::optional<std::vector<VersionDefinitionPtr>> versionsOf(const std::string& masterUuid) const;
  std::size_t versionCount() const;
};

/// A reader that builds its masters and versions afresh for each part and keeps none of them.
class HasMasterChunks {
 public:
  virtual ~HasMasterChunks() = default;
  /// Calls `take` with every master of the catalog, the masters `HasMasters::masters()` gives but
  /// in the reader's order of storage where it has one (a Lightroom catalog: by row), at most
  /// `chunkSize` at a time; the objects handed over are kept nowhere else. False when the reading
  /// was cancelled. Throws CatalogError when the catalog cannot be read.
  virtual bool forEachMasterChunk(CancellationToken cancellation, std::size_t chunkSize,
                                  const std::function<void(MasterChunk&)>& take) = 0;
};

/// The reader's own chunks when it makes them; otherwise its masters and their versions, as it
/// keeps them, handed over the same way.
bool forEachMasterChunk(CatalogHelper& reader, CancellationToken cancellation, std::size_t chunkSize,
                        const std::function<void(MasterChunk&)>& take);

}  // namespace tremoline::kit
