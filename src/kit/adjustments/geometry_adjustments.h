#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/util/geometry_helpers.h"
#include "kit/adjustments/adjustment_protocols.h"
#include "kit/metadata/exif.h"

namespace tremoline::kit {

/// The kept rectangle of an image, in pixels, with y growing upwards.
struct CropAdjustment final : ConvertibleAdjustment, AdjustmentGroup {
  CatalogType model;
  bool isEnabled = false;
  /// Derived from a rotation (the automatic crop of a straightened image), not set by the user.
  bool isSyntheticFromRotation = false;
  core::CGSize originalSize;
  core::CGSize newSize;
  /// Corner of the kept rectangle with the smallest coordinates.
  core::CGPoint origin;
  std::int64_t constraint = 0;

  /// origin and newSize as one rectangle.
  core::CGRect cropRect() const { return {origin.x, origin.y, newSize.width, newSize.height}; }
  /// Lightroom's, Capture One's and Luminar's readers keep a crop in the file's own frame; another
  /// reader's lies in the picture turned as its master is.
  bool liesInFilesFrame() const;

  const CatalogType& adjustmentModel() const override { return model; }
  bool groupIsEnabled() const override { return isEnabled; }
  /// Not synthetic, a new size different from the original and both its sides greater than 0.
  bool hasValues() const override;
  /// "Crop [↔︎:4000.0 ↕︎:3000.0] -> [x:.. y:.. ↔︎:.. ↕︎:..]".
  std::string description() const override;

  /// True when the size equals originalSize exactly and every coordinate of the rectangle is
  /// within the tolerance of origin and newSize; false when either is absent.
  bool isEqual(const std::optional<core::CGSize>& originalSize, const std::optional<core::CGRect>& cropRect,
               double tolerance) const;

  /// Sets the crop from a source application's crop edges (fractions when `normalized`, else
  /// pixels) and optional straighten angle in radians. Without an angle a new width of exactly 0
  /// asks for the size to be computed from the edges; with an angle and `skipWhenRotated` only the
  /// sizes are stored. A zero image side gives zero fractions instead of infinite ones.
  void applyCropEdges(std::optional<double> angle, bool skipWhenRotated, bool normalized, bool flipVertical,
                      core::CGSize originalSize, core::CGSize newSize, double left, double top, double right,
                      double bottom);

  bool operator==(const CropAdjustment& o) const {
    return model == o.model && isEnabled == o.isEnabled && isSyntheticFromRotation == o.isSyntheticFromRotation &&
           originalSize == o.originalSize && newSize == o.newSize && origin == o.origin && constraint == o.constraint;
  }
};

/// A small rotation, in degrees.
struct StraightenAdjustment final : ConvertibleAdjustment, AdjustmentGroup {
  CatalogType model;
  bool isEnabled = false;
  double rotation = 0;

  const CatalogType& adjustmentModel() const override { return model; }
  bool groupIsEnabled() const override { return isEnabled; }
  /// A rotation other than 0 (NaN included; -0.0 is 0).
  bool hasValues() const override { return rotation != 0; }
  /// "Straighten [∡:1.5]".
  std::string description() const override;
  /// The rotation when enabled, else no value.
  std::optional<double> effectiveRotation() const;
  /// Bounding rectangle of the rectangle turned by the rotation about the origin, moved to (0, 0).
  core::CGRect rotatedBoundingRect(const core::CGRect& rect) const;
  /// The automatic crop the rotation implies, centred in rotatedBoundingRect.
  core::CGRect autoCropRect(const core::CGRect& rect) const;

  bool operator==(const StraightenAdjustment& o) const {
    return model == o.model && isEnabled == o.isEnabled && rotation == o.rotation;
  }
};

/// Mirroring.
enum class FlipType : std::int64_t { noFlip = 0, FlipHorizontal = 1, FlipVertical = 2, FlipBoth = 3 };
std::int64_t rawValue(FlipType type);
/// No value outside 0 to 3.
std::optional<FlipType> flipTypeFromRawValue(std::int64_t raw);
/// "None", "Horizontal", "Vertical", "Both".
std::string_view description(FlipType type);
/// The orientation of a picture flipped as `flip` says, then turned clockwise by `rotationDegrees` (a
/// multiple of 90; others count as none). EXIF names a mirrored orientation the same way, the
/// mirror first: 2 mirrors, 7 mirrors and turns 90 degrees, 4 turns 180, 5 turns 270. The
/// Lightroom and Photos writers fold a version's flip into its orientation through these two.
EXIF::EXIFOrientation orientationOf(int rotationDegrees, FlipType flip);
/// The orientation after the picture is flipped before its turn (as an editor's flip of the image).
EXIF::EXIFOrientation flipped(EXIF::EXIFOrientation orientation, FlipType flip);

struct FlipAdjustment final : ConvertibleAdjustment, AdjustmentGroup {
  CatalogType model;
  bool isEnabled = false;
  FlipType type = FlipType::noFlip;

  const CatalogType& adjustmentModel() const override { return model; }
  bool groupIsEnabled() const override { return isEnabled; }
  bool hasValues() const override { return type != FlipType::noFlip; }
  bool isFlipped() const { return type != FlipType::noFlip; }
  std::string description() const override { return std::string(kit::description(type)); }

  bool operator==(const FlipAdjustment& o) const {
    return model == o.model && isEnabled == o.isEnabled && type == o.type;
  }
};

}  // namespace tremoline::kit
