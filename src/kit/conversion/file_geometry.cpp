/*
 * Reads a file's pixel size and EXIF orientation, remembers them by path for the whole process,
 * and derives from them the turn an edit has to account for. fileRotationToTurn() first compares
 * the rotations held by the version and its adjustments, and asks fileGeometry() for the file only
 * when they call for it.
 */
#include "kit/conversion/file_geometry.h"

#include <map>
#include <mutex>

#include "core/imaging/image_source.h"
#include "kit/adjustments/image_adjustment_stack.h"

namespace tremoline::kit {

// Mirrored orientations share the angle of their unmirrored partner, and both upright ones fall to
// 0.
std::int64_t FileGeometry::rotation() const {
  switch (orientation) {
    case EXIF::EXIFOrientation::BottomRight:
    case EXIF::EXIFOrientation::BottomLeft:
      return 180;
    case EXIF::EXIFOrientation::LeftTop:
    case EXIF::EXIFOrientation::RightTop:
      return 90;
    case EXIF::EXIFOrientation::RightBottom:
    case EXIF::EXIFOrientation::LeftBottom:
      return 270;
    default:
      return 0;
  }
}

std::optional<core::CGSize> FileGeometry::displayedSize() const {
  if (!pixelSize) return std::nullopt;
  // A stored 6000 x 4000 file with orientation RightTop is shown as 4000 x 6000.
  if (rotation() == 90 || rotation() == 270) return core::CGSize{pixelSize->height, pixelSize->width};
  return pixelSize;
}

std::optional<FileGeometry> fileGeometry(const std::string& path, const MasterDefinition* master) {
  static std::mutex mutex;
  static std::map<std::string, std::optional<FileGeometry>> known;
  {
    std::lock_guard lock(mutex);
    // A remembered failure is returned as well, so an unreadable path is not tried again while its
    // entry lasts.
    if (const auto found = known.find(path); found != known.end()) return found->second;
  }
  // The reader's properties of the file are what reading it again gives.
  std::optional<core::ImageProperties> properties;
  // The cast of a null master gives null, and the path must match because the reader's properties
  // describe its own file only.
  if (const auto* reads = dynamic_cast<const HasMasterFileProperties*>(master); reads && master->masterPath() == path)
    properties = reads->masterIOProperties();
  if (!properties)
    if (const auto source = core::ImageSource::fromURL(path)) properties = source->properties(0);
  std::optional<FileGeometry> geometry;
  if (properties) {
    geometry.emplace();
    const auto width = properties->pixelWidth(), height = properties->pixelHeight();
    // Without two positive sides the size stays empty, but the orientation is still taken.
    if (width && height && *width > 0 && *height > 0) geometry->pixelSize = core::CGSize{*width, *height};
    if (const auto raw = properties->orientation(); raw >= 1 && raw <= 8)
      geometry->orientation = static_cast<EXIF::EXIFOrientation>(raw);
  }
  // The lock is not held while the file is read, so two threads may read the same file; the later
  // one stores its result over the other's.
  std::lock_guard lock(mutex);
  if (known.size() > 16384) known.clear();
  known[path] = geometry;
  return geometry;
}

std::optional<std::int64_t> fileRotationToTurn(const VersionDefinition& version, const MasterDefinition* masterFile) {
  // Brings any angle into 0 to 359: -90 becomes 270 and 450 becomes 90, so equal turns compare
  // equal.
  const auto turn = [](std::int64_t degrees) { return ((degrees % 360) + 360) % 360; };
  // A version without adjustments is turned as the version itself says.
  const auto stack = version.adjustments();
  const auto master = turn(version.masterRotationDegrees().value_or(0));
  const auto original = stack ? turn(stack->originalImageRotation()) : master;
  const auto combined = stack ? turn(stack->combinedRotation()) : turn(version.rotation().value_or(0));
  if (original == 0 && combined == 0) return std::nullopt;
  // Without adjustments both values are the same, so this can only reject a stack that disagrees
  // with the version.
  if (original != master) return std::nullopt;
  const auto path = version.masterPath();
  if (!path) return std::nullopt;
  const auto geometry = fileGeometry(*path, masterFile);
  if (!geometry) return std::nullopt;
  // An upright file gives 0, which is an answer and differs from none.
  return geometry->rotation();
}

}  // namespace tremoline::kit
