#pragma once

// What every writer does the same way when a version's preview is to stand in as an image of its
// own: ask the reader for it, turn a failure into the result's issue, and say at the end how many
// previews came across.

#include <optional>
#include <string>

#include "kit/model/catalog_definitions.h"

namespace tremoline::kit {

class CatalogHelper;
class CatalogCreatorOptions;
class CatalogCreatorResult;
class ConversionCoordinator;

/// A version's preview made into a master of its own by the reader.
struct PreviewMaster {
  MasterDefinitionPtr master;
  VersionDefinitionPtr version;
  /// The preview file when it is not the master's own path.
  std::optional<std::string> file;
  /// The reader failed to make it; the result already holds the issue.
  bool failed = false;

  /// A master and a version with a file to copy and a name.
  bool isUsable() const { return master && version && master->masterPath() && master->fileName(); }
  /// The file to copy; only for a usable preview.
  std::string filePath() const { return file.value_or(*master->masterPath()); }
};

/// The preview master of `version`, from the run's reader, as the options' quality, suffix and version-name choice ask;
/// nothing usable when the reader keeps no previews, the master cannot stand a preview in, or no
/// preview qualifies. A reader that fails adds a corrupted-source issue naming `master`; a preview
/// that yields no image is named as the run's other lines name the version.
PreviewMaster makePreviewMaster(const ConversionCoordinator& coordinator, const CatalogCreatorOptions& options,
                                const VersionDefinition& version, const MasterDefinition& master,
                                CatalogCreatorResult& result);

/// The closing message of a run from a reader that keeps previews, whatever its options asked:
/// how many were brought, or that none were.
void addPreviewCountMessage(CatalogCreatorResult& result, bool readerHasPreviews, const std::string& sourceName);

}  // namespace tremoline::kit
