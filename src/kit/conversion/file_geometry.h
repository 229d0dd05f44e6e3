#pragma once

// What an application that turns an image by its file's own orientation (Luminar) takes of the file:
// its pixel size and its EXIF orientation. A rotation another application keeps only in its catalog
// is then an edit of its own.

#include <cstdint>
#include <optional>
#include <string>

#include "core/util/geometry_helpers.h"
#include "kit/metadata/exif.h"
#include "kit/model/catalog_definitions.h"

namespace tremoline::kit {

struct FileGeometry {
  /// The stored pixel size, not turned.
  std::optional<core::CGSize> pixelSize;
  EXIF::EXIFOrientation orientation = EXIF::EXIFOrientation::TopLeft;

  /// Clockwise degrees of the orientation (0, 90, 180 or 270), its mirroring left aside.
  std::int64_t rotation() const;
  /// The pixel size as the file is shown: its sides exchanged for a quarter turn.
  std::optional<core::CGSize> displayedSize() const;
};

/// The file's geometry as its image reader gives it; none when the file cannot be read. Files
/// asked for are remembered (a run asks for each before its rows are written).
/// With `master`, the properties its reader read of the same file are taken instead of reading the
/// file again.
std::optional<FileGeometry> fileGeometry(const std::string& path, const MasterDefinition* master = nullptr);

/// The rotation of the version's master file, where an edit is to turn the file to the
/// version's rotation: for a version turned by its catalog whose adjustments agree with the
/// version on the master's rotation (a source that knows no orientation, and says 0, is left as
/// its stack says); none otherwise or when the file cannot be read. With the version's master (`masterFile`),
/// the file is not read again (as `fileGeometry`).
std::optional<std::int64_t> fileRotationToTurn(const VersionDefinition& version,
                                               const MasterDefinition* masterFile = nullptr);

}  // namespace tremoline::kit
