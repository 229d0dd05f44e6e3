#pragma once

// The objects of Aperture's own classes that adjustment archives hold beside numbers, texts, lists
// and colours: retouch spots, red-eye spots and brush strokes (curve points are DGControlPoint).
// Each decodes from the archived object's keys, a missing key giving 0, false or (0, 0), and
// encodes back under its class name.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/plist/plist_value.h"

namespace tremoline::kit {

/// A point of an archive: the text "{x, y}".
struct ArchivedPoint {
  double x = 0;
  double y = 0;
  /// "(x, y)".
  std::string description() const;
  bool operator==(const ArchivedPoint&) const = default;
};

/// A spot of the spot-and-patch retouch tool ("DGSpotPatchSpot", "DGMutableSpotPatchSpot").
struct DGSpotPatchSpot {
  ArchivedPoint center;
  double radius = 0;
  double softness = 0;
  double opacity = 1;
  double detail = 0;
  double angle = 0;
  bool hasPatch = false;
  /// Read and written only with a patch.
  ArchivedPoint patchCenter;

  /// An archive without an opacity gives 0, not the default 1.
  static DGSpotPatchSpot decode(const platform::PlistDict& archived);
  platform::PlistDict encode() const;
  /// "DGSpotPatchSpot[center=(x, y),radius=%5.3f]".
  std::string description() const;
  bool operator==(const DGSpotPatchSpot&) const = default;
};

/// A red-eye correction spot ("DGRedEyeSpot", "DGMutableRedEyeSpot").
struct DGRedEyeSpot {
  ArchivedPoint center;
  double radius = 0;
  double sensitivity = 0;

  static DGRedEyeSpot decode(const platform::PlistDict& archived);
  platform::PlistDict encode() const;
  /// "DGRedEyeSpot[center=(x, y),radius=%5.3f,sensitivity=%5.3f]".
  std::string description() const;
  bool operator==(const DGRedEyeSpot&) const = default;
};

/// A red-eye spot placed by the automatic correction ("DGiPhotoAutoRedEyeSpot").
struct DGiPhotoAutoRedEyeSpot {
  DGRedEyeSpot spot;
  double interocularDistance = 0;
  double maxFaceWidth = 0;
  double currentFaceWidth = 0;
  std::int64_t eyeIndex = 0;

  static DGiPhotoAutoRedEyeSpot decode(const platform::PlistDict& archived);
  platform::PlistDict encode() const;
  std::string description() const;
  bool operator==(const DGiPhotoAutoRedEyeSpot&) const = default;
};

/// A stroke of the retouch brush ("RKRetouchBrushStroke", "RKMutableRetouchBrushStroke"): Aperture
/// archives none of its fields.
struct RKRetouchBrushStroke {
  std::int64_t mode = 0;
  bool hasSource = false;
  ArchivedPoint sourceOffset;
  bool repairEdges = false;
  bool closed = false;

  static RKRetouchBrushStroke decode(const platform::PlistDict& archived);
  platform::PlistDict encode() const;
  /// "RKRetouchBrushStroke[mode=%d,sourceOffset=(x, y)]".
  std::string description() const;
  bool operator==(const RKRetouchBrushStroke&) const = default;
};

}  // namespace tremoline::kit
