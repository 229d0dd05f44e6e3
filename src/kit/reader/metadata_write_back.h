#pragma once

// Writing edited metadata back beside (or into) the master files of a catalog. Shared by every reader
// that offers HasMetadataSync: each hands in its own lookup of a master by identifier.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/model/catalog_definitions.h"
#include "kit/reader/catalog_helper.h"
#include "kit/sidecars/sidecar_definitions.h"

namespace tremoline::kit {

class XMPFile;

/// What one write-back did; only `written` stored anything.
enum class MetadataWriteOutcome {
  written,
  /// No update had anything to store: no file was created or rewritten.
  nothingToWrite,
  /// A virtual copy: its metadata goes nowhere.
  notMasterVersion,
  masterNotFound,
  masterWithoutPath,
  /// The sidecar names cannot be formed from the master path.
  sidecarNotFormable,
  /// A sidecar exists but is no readable XMP document; it is never replaced.
  sidecarUnreadable,
  templateUnavailable,
  /// The image file cannot be read, or its format takes no metadata.
  imageUnreadable,
  writeFailed,
};
/// "written", "nothing to write" ...
std::string text(MetadataWriteOutcome outcome);

/// Applies one update to a sidecar; true when something was stored.
bool writeInsideXmp(const std::string& field, const std::optional<std::string>& value, XmpSideCarDefinition& sideCar);

/// The lower-case and upper-case sidecar paths of a master path; none when the master path has no
/// file name.
std::optional<std::pair<std::string, std::string>> sideCarPaths(const std::string& masterPath);

using MasterLookup = std::function<MasterDefinitionPtr(const std::string& masterUuid)>;

struct SideCarWriteResult {
  MetadataWriteOutcome outcome = MetadataWriteOutcome::nothingToWrite;
  /// The sidecar written.
  std::optional<std::string> path;
};

/// Writes the updates of a master version into the XMP sidecar beside its master: the lower-case
/// sidecar, else the upper-case one, else a new lower-case one from the template. Throws
/// MetadataSyncError oneAnnotError when saving fails.
SideCarWriteResult writeMasterVersionMetadataInsideXMP(const VersionDefinition& version,
                                                       const MetadataUpdates& metadataUpdates,
                                                       const MasterLookup& masterLookup);

/// Writes one update into a sidecar that exists already; nothing is created. Throws
/// MetadataSyncError oneAnnotError when saving fails.
MetadataWriteOutcome fastWriteMasterVersionMetadataInsideExistingXMP(const std::string& masterPath,
                                                                     const std::string& field,
                                                                     const std::string& value);

/// Test seam: called once the new contents are complete on disk and before they replace the file;
/// a throw leaves the original file in place.
using BeforeFileReplacement = std::function<void(const std::string& temporaryPath)>;

/// Writes the updates into the image file's own metadata (XMP, IPTC and TIFF tags) without
/// re-encoding the image. The file is rewritten through a temporary file beside it, synced and
/// renamed over it, so a failure leaves the original whole.
MetadataWriteOutcome writeMetadataInsideImageFile(const std::string& path, const MetadataUpdates& metadataUpdates,
                                                  const BeforeFileReplacement& beforeReplacement = {});

/// Whether updates of a master of this path go into the file itself: an ordinary image kind, with
/// both the kit-wide and the reader's switch on.
bool writesIntoImageFile(const std::optional<std::string>& masterPath, bool readerMustWriteInNonRawFiles);

/// The whole write-back of a version as the database readers do it: into the image file when
/// `writesIntoImageFile`, else through the sidecar; `sidecarTimerLabel`, when given, times the
/// sidecar write under the reader's own name.
MetadataWriteOutcome writeVersionMetadata(const VersionDefinition& version, const MetadataUpdates& metadataUpdates,
                                          const MasterLookup& masterLookup, bool readerMustWriteInNonRawFiles,
                                          const char* sidecarTimerLabel = nullptr);

}  // namespace tremoline::kit
