/*
 * Turns a source's crop edges, small rotations and flips into one form: a pixel rectangle with y
 * upwards, an angle in degrees and an EXIF orientation. applyCropEdges fills a CropAdjustment, and
 * hasValues, isEqual and description then read the sizes and origin it stored.
 * StraightenAdjustment converts its angle to radians and leaves the rectangles to the core
 * geometry helpers. Flips and quarter turns meet in two orientation tables: orientationOf looks up
 * the plain turn and lets flipped add the mirroring.
 */
#include "kit/adjustments/geometry_adjustments.h"

#include <array>
#include <cmath>
#include <initializer_list>
#include <numbers>
#include <utility>

#include "kit/adjustments/number_text.h"

namespace tremoline::kit {

using adjustments_detail::shortest;

namespace {

// U+FE0E asks for the text form of the arrow, which could otherwise be drawn as an emoji.
constexpr std::string_view kWidthArrow = "\u2194\uFE0E";
constexpr std::string_view kHeightArrow = "\u2195\uFE0E";

double toRadians(double degrees) { return degrees * std::numbers::pi / 180.0; }

// An edge as a fraction of its side. A zero side would make every fraction infinite and carry
// NaN into the stored crop; such an image has no meaningful crop, so its fractions are 0.
double fraction(double edge, double divisor) { return divisor == 0 ? 0.0 : edge / divisor; }

}  // namespace

// A NaN side counts as different from the original but fails the test against 0, so it gives no
// values.
bool CropAdjustment::hasValues() const {
  if (isSyntheticFromRotation) return false;
  bool differs = newSize.width != originalSize.width || newSize.height != originalSize.height;
  return differs && newSize.width > 0 && newSize.height > 0;
}

bool CropAdjustment::liesInFilesFrame() const {
  return model == CatalogType::lightroom() || model == CatalogType::captureOne() || model == CatalogType::luminar4();
}

std::string CropAdjustment::description() const {
  return "Crop [" + std::string(kWidthArrow) + ":" + shortest(originalSize.width) + " " + std::string(kHeightArrow) +
         ":" + shortest(originalSize.height) + "] -> [x:" + shortest(origin.x) + " y:" + shortest(origin.y) + " " +
         std::string(kWidthArrow) + ":" + shortest(newSize.width) + " " + std::string(kHeightArrow) + ":" +
         shortest(newSize.height) + "]";
}

// Origin and size are held to the tolerance separately, so a far edge may be off by up to twice
// the tolerance.
bool CropAdjustment::isEqual(const std::optional<core::CGSize>& size, const std::optional<core::CGRect>& rect,
                             double tolerance) const {
  if (!size || !rect) return false;
  if (size->width != originalSize.width || size->height != originalSize.height) return false;
  // `<=` is false for a NaN difference, which must not match.
  return std::fabs(origin.x - rect->origin.x) <= tolerance && std::fabs(origin.y - rect->origin.y) <= tolerance &&
         std::fabs(newSize.width - rect->size.width) <= tolerance &&
         std::fabs(newSize.height - rect->size.height) <= tolerance;
}

void CropAdjustment::applyCropEdges(std::optional<double> angle, bool skipWhenRotated, bool normalized,
                                    bool flipVertical, core::CGSize imageSize, core::CGSize keptSize, double left,
                                    double top, double right, double bottom) {
  const double W = imageSize.width;
  const double H = imageSize.height;
  originalSize = imageSize;
  newSize = keptSize;
  const double dx = normalized ? 1.0 : W;
  const double dy = normalized ? 1.0 : H;
  const double nx = fraction(left, dx);
  double ny = fraction(top, dy);
  // Edges measured from the top become heights above the bottom: a top of 0.2 turns into 0.8.
  if (flipVertical) ny = 1 - ny;

  if (!angle) {
    double nb = fraction(bottom, dy);
    if (flipVertical) nb = 1 - nb;
    origin = {std::round(nx * W), std::round(nb * H)};
    // With a 4000 x 3000 image, flipped fractions left 0.1, top 0.2, right 0.9 and bottom 0.8 give
    // the origin (400, 600) and the size 3600 - 400 by 2400 - 600, that is 3200 x 1800.
    // Subtracting the rounded origin keeps the right and top edges on whole pixels.
    if (keptSize.width == 0) {
      newSize = {std::round(fraction(right, dx) * W) - origin.x, std::round(ny * H) - origin.y};
    }
    isEnabled = true;
    return;
  }

  // Leaves before origin and isEnabled are written, so both keep whatever they held before the
  // call.
  if (skipWhenRotated) return;
  const double theta = *angle;
  const double NH = keptSize.height;
  // The lower-left corner of the turned crop rectangle, one crop height from its (left, top) corner.
  const core::CGPoint p{nx * W + NH * std::sin(theta), ny * H - NH * std::cos(theta)};
  // Turns the corner by -theta about the image's (0, 0), which levels the crop. The image itself
  // now lies tilted, and parts of it have negative coordinates.
  core::CGPoint q{p.x * std::cos(theta) + p.y * std::sin(theta), -p.x * std::sin(theta) + p.y * std::cos(theta)};
  // Into the bounding rectangle of the turned image.
  if (theta > 0) {
    // For a positive angle the image corner (W, 0) sinks lowest, to -W * sin(theta). Adding that
    // amount puts the bounding rectangle's bottom at 0: a width of 4000 at 0.1 radians shifts by
    // 399.
    q.y += std::round(W * std::sin(theta));
  } else {
    // For a negative angle the corner (0, H) reaches furthest left, to H * sin(theta), so the
    // shift is along x instead. An angle of 0 also comes here and shifts nothing.
    q.x += std::round(-H * std::sin(theta));
  }
  origin = {std::round(q.x), std::round(q.y)};
  isEnabled = true;
}

std::string StraightenAdjustment::description() const { return "Straighten [\u2221:" + shortest(rotation) + "]"; }

// An enabled rotation of 0 still returns 0; no value means disabled, not level.
std::optional<double> StraightenAdjustment::effectiveRotation() const {
  if (!isEnabled) return std::nullopt;
  return rotation;
}

core::CGRect StraightenAdjustment::rotatedBoundingRect(const core::CGRect& rect) const {
  return core::GeometryUtilities::rotatedRect(true, toRadians(rotation), rect);
}

core::CGRect StraightenAdjustment::autoCropRect(const core::CGRect& rect) const {
  return core::GeometryUtilities::rotatedBounds(toRadians(rotation), rect);
}

std::int64_t rawValue(FlipType type) { return static_cast<std::int64_t>(type); }

std::optional<FlipType> flipTypeFromRawValue(std::int64_t raw) {
  // The bounds mirror the enumerators of FlipType and must move with them, since the cast accepts
  // other numbers without complaint.
  if (raw < 0 || raw > 3) return std::nullopt;
  return static_cast<FlipType>(raw);
}

std::string_view description(FlipType type) {
  switch (type) {
    case FlipType::noFlip:
      return "None";
    case FlipType::FlipHorizontal:
      return "Horizontal";
    case FlipType::FlipVertical:
      return "Vertical";
    case FlipType::FlipBoth:
      return "Both";
  }
  // Reached only by a number cast to FlipType that matches no enumerator.
  return "None";
}

namespace {

using O = EXIF::EXIFOrientation;
// By quarter turns clockwise: the plain orientations, and those mirrored before the turn.
constexpr std::array<O, 4> kTurned{O::TopLeft, O::RightTop, O::BottomRight, O::LeftBottom};
// Both tables share the index, so entry i here is the mirrored partner of kTurned[i]; reordering
// one alone would break flipped and orientationOfParts.
constexpr std::array<O, 4> kMirroredThenTurned{O::TopRight, O::RightBottom, O::BottomLeft, O::LeftTop};

int quarterTurnsOf(int rotationDegrees) {
  // Adding 360 after the first remainder lifts negative angles into 0 ... 359: -90 becomes 270,
  // three turns.
  switch (((rotationDegrees % 360) + 360) % 360) {
    case 90:
      return 1;
    case 180:
      return 2;
    case 270:
      return 3;
    default:
      return 0;
  }
}

O orientationOfParts(int quarterTurns, bool mirrored) {
  // Callers may pass more than three turns, as flipped does when it adds a half turn: 3 + 2 = 5
  // wraps to 1.
  const auto index = static_cast<std::size_t>(((quarterTurns % 4) + 4) % 4);
  return mirrored ? kMirroredThenTurned[index] : kTurned[index];
}

}  // namespace

EXIF::EXIFOrientation flipped(EXIF::EXIFOrientation orientation, FlipType flip) {
  int turns = 0;
  bool mirrored = false;
  // Searches both tables to split the orientation into turns and mirroring. A value in neither is
  // treated as upright and unmirrored, except that noFlip hands it back unchanged.
  for (int i = 0; i < 4; ++i) {
    if (kTurned[static_cast<std::size_t>(i)] == orientation) turns = i;
    if (kMirroredThenTurned[static_cast<std::size_t>(i)] == orientation) turns = i, mirrored = true;
  }
  // A vertical flip is a horizontal one and a half turn; both flips are the half turn alone.
  switch (flip) {
    case FlipType::noFlip:
      return orientation;
    case FlipType::FlipHorizontal:
      return orientationOfParts(turns, !mirrored);
    // RightTop is one turn without a mirror, so a vertical flip gives three turns with one,
    // LeftTop.
    case FlipType::FlipVertical:
      return orientationOfParts(turns + 2, !mirrored);
    case FlipType::FlipBoth:
      return orientationOfParts(turns + 2, mirrored);
  }
  return orientation;
}

EXIF::EXIFOrientation orientationOf(int rotationDegrees, FlipType flip) {
  return flipped(orientationOfParts(quarterTurnsOf(rotationDegrees), false), flip);
}

}  // namespace tremoline::kit
