#pragma once

// The preview capability of readers: the rendered previews of their versions, and a master made
// from one where its file is missing.

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "kit/model/catalog_definitions.h"
#include "kit/model/version_preview.h"
#include "kit/reader/catalog_helper.h"

namespace tremoline::kit {

/// Readers that keep rendered previews of their versions.
class HasPreviews : public virtual HasVersions {
 public:
  virtual std::optional<std::vector<VersionPreview>> allPreviews(const VersionDefinition& forVersion) = 0;
  virtual std::optional<VersionPreview> fullSizePreview(const VersionDefinition& forVersion) = 0;
  virtual bool hasPreview(const VersionDefinition& forVersion) = 0;

  /// The highest-quality preview when it reaches the minimum; for fullSize the full-size preview.
  std::optional<VersionPreview> bestPreview(const VersionDefinition& forVersion, PreviewQuality minimumQuality);
  /// The smallest preview that reaches the minimum; for fullSize the full-size preview.
  std::optional<VersionPreview> smallestPreview(const VersionDefinition& forVersion, PreviewQuality minimumQuality);
};

/// A master made from the version's best acceptable preview, with its version and text; three
/// absent values when the master cannot synthesize or no preview qualifies. The synthesis' own
/// failure propagates.
std::tuple<MasterDefinitionPtr, VersionDefinitionPtr, std::optional<std::string>> synthesizeMasterFromPreview(
    HasPreviews& reader, const VersionDefinition& forVersion, const MasterDefinition& master, int previewImportQuality,
    const std::string& namingSuffix, bool applySuffixToVersionName);

}  // namespace tremoline::kit
