/*
 * Answers questions about an image's adjustments that hold for different kinds of stack, using the
 * accessors a stack supplies for its size, rotation and adjustment records. The hasNonDefault
 * methods ask isActive about each record, and hasNonDefaultAdjustments joins their answers with
 * the native adjustments. normalizedCropRect joins crop, straighten and the image's own quarter
 * turn into one rectangle of fractions. The remaining functions translate data origins and
 * conversion qualities to and from their stored values and names, and EmptyImageAdjustmentStack
 * keeps the values it is constructed with.
 */
#include "kit/adjustments/image_adjustment_stack.h"

#include <array>
#include <cmath>
#include <numbers>

namespace tremoline::kit {

namespace {

// Both directions of the translation read this one table, so a value and its text cannot drift
// apart. The texts are matched exactly, capitals included.
constexpr std::array<std::pair<DataOrigin, std::string_view>, 5> kOrigins = {{
    {DataOrigin::unspecified, "unspecified"},
    {DataOrigin::originalOK, "original OK"},
    {DataOrigin::originalPartial, "original Partial"},
    {DataOrigin::conversionOK, "conversion OK"},
    {DataOrigin::conversionPartial, "conversion Partial"},
}};

double toRadians(double degrees) { return degrees * std::numbers::pi / 180.0; }

// Present, enabled and with values; `isEnabled` is asked first.
template <typename Record>
bool isActive(const std::optional<Record>& record) {
  // The order matters: an absent record ends the test before anything is dereferenced.
  return record && record->groupIsEnabled() && record->hasValues();
}

}  // namespace

std::string_view rawValue(DataOrigin origin) {
  for (const auto& [value, text] : kOrigins) {
    if (value == origin) return text;
  }
  // Reached when an origin has no row in the table; an enumerator added without one would read as
  // unspecified.
  return "unspecified";
}

std::optional<DataOrigin> dataOriginFromRawValue(std::string_view raw) {
  for (const auto& [value, text] : kOrigins) {
    if (text == raw) return value;
  }
  return std::nullopt;
}

std::int64_t rawValue(AdjustmentConversionQuality quality) { return static_cast<std::int64_t>(quality); }

std::optional<AdjustmentConversionQuality> conversionQualityFromRawValue(std::int64_t raw) {
  // Refuses numbers outside -1 ... 3 before the cast, which would not check them itself.
  if (raw < -1 || raw > 3) return std::nullopt;
  return static_cast<AdjustmentConversionQuality>(raw);
}

std::string_view description(AdjustmentConversionQuality quality) {
  switch (quality) {
    case AdjustmentConversionQuality::unknown:
      return "Unknown";
    case AdjustmentConversionQuality::withLosses:
      return "With losses";
    case AdjustmentConversionQuality::approximate:
      return "Approximate";
    case AdjustmentConversionQuality::exact:
      return "Exact";
    case AdjustmentConversionQuality::original:
      return "Original";
  }
  return "Unknown";
}

std::optional<std::string_view> collectionName(AdjustmentConversionQuality quality) {
  switch (quality) {
    case AdjustmentConversionQuality::withLosses:
      return "__With Losses Conversion__";
    case AdjustmentConversionQuality::approximate:
      return "_Approx. Conversion__";
    case AdjustmentConversionQuality::exact:
      return "__Exact Conversion__";
    // Unknown and original qualities have no collection, so callers must handle an absent name.
    default:
      return std::nullopt;
  }
}

// Presence alone decides which branch runs; isEnabled and hasValues are not asked here, unlike in
// the hasNonDefault methods. A crop takes precedence, and a straighten without one yields its
// automatic crop.
std::optional<core::CGRect> ImageAdjustmentStack::normalizedCropRect() const {
  core::CGRect rect;
  auto straighten = straightenAdjustment();
  if (auto crop = cropAdjustment()) {
    // Uses the size stored with the crop, not originalImageSize(), because the crop's origin and
    // size are pixels of that image.
    core::CGRect reference(0, 0, crop->originalSize.width, crop->originalSize.height);
    if (straighten) {
      // Beside a straighten, the crop's origin counts from the corner of the turned image's
      // bounding rectangle, so the fractions must be taken of that larger rectangle.
      reference = core::GeometryUtilities::rotatedRect(true, toRadians(straighten->rotation), reference);
    }
    // A zero-sized reference has no fractions; answering none keeps infinities and NaNs out of
    // the destination's crop.
    if (!(reference.size.width > 0) || !(reference.size.height > 0)) return std::nullopt;
    rect = core::CGRect(crop->origin.x / reference.size.width, crop->origin.y / reference.size.height,
                        crop->newSize.width / reference.size.width, crop->newSize.height / reference.size.height);
  } else if (straighten) {
    const double theta = toRadians(straighten->rotation);
    const auto size = originalImageSize();
    const core::CGRect image(0, 0, size.width, size.height);
    // Both rectangles come from the same image and angle, so the inner one's origin and size are
    // measured within the bounds that divide them below.
    const auto inner = core::GeometryUtilities::rotatedBounds(theta, image);
    const auto bounds = core::GeometryUtilities::rotatedRect(true, theta, image);
    // Written as a negated comparison so that a NaN side is refused too; `<= 0` would let it
    // through.
    if (!(bounds.size.width > 0) || !(bounds.size.height > 0)) return std::nullopt;
    rect = core::CGRect(inner.origin.x / bounds.size.width, inner.origin.y / bounds.size.height,
                        inner.size.width / bounds.size.width, inner.size.height / bounds.size.height);
  } else {
    return std::nullopt;
  }
  const double x = rect.origin.x, y = rect.origin.y, w = rect.size.width, h = rect.size.height;
  // So far the fractions belong to the unturned image. Each case turns the rectangle clockwise
  // with y upwards, and the quarter turns swap width and height.
  switch (originalImageRotation90()) {
    case core::Rotation90::noRotation:
      return rect;
    case core::Rotation90::rotation90:
      // A point (x, y) moves to (y, 1 - x), so the old right edge x + w sets the new bottom: (0.1,
      // 0.2, 0.5, 0.4) becomes (0.2, 0.4, 0.4, 0.5).
      return core::CGRect(y, 1 - (x + w), h, w);
    case core::Rotation90::rotation180:
      return core::CGRect(1 - (x + w), 1 - (y + h), w, h);
    case core::Rotation90::rotation270:
      // The same rectangle becomes (0.4, 0.1, 0.4, 0.5), its old top edge now setting the left.
      return core::CGRect(1 - (y + h), x, h, w);
  }
  return rect;
}

bool ImageAdjustmentStack::hasNonDefaultGeometry() const {
  // Degrees are compared as plain numbers, so both rotations must use the same range: 0 and 360
  // would count as a change.
  if (combinedRotation() != originalImageRotation()) return true;
  return isActive(cropAdjustment()) || isActive(straightenAdjustment()) || isActive(flipAdjustment());
}

bool ImageAdjustmentStack::hasNonDefaultDevelopment() const {
  return isActive(developAdjustment()) || isActive(localAdjustment());
}

bool ImageAdjustmentStack::hasNonDefaultLocalCorrections() const {
  return isActive(gradientBasedCorrections()) || isActive(circularGradientBasedCorrections()) ||
         isActive(paintBasedCorrections());
}

bool ImageAdjustmentStack::hasNonDefaultAdjustments() const {
  return hasNonDefaultGeometry() || hasNonDefaultDevelopment() || hasNonDefaultLocalCorrections() ||
         hasEnabledNativeAdjustments();
}

// Also true for a stack without any adjustment, since it only rules out the other kinds.
// Unsupported adjustments count here, though hasNonDefaultAdjustments does not ask about them.
bool ImageAdjustmentStack::hasOnlyGeometryAdjustments() const {
  return !hasEnabledNativeAdjustments() && !hasNonDefaultDevelopment() && !hasNonSupportedAdjustments() &&
         !hasNonDefaultLocalCorrections();
}

core::CGSize ImageAdjustmentStack::orientedImageSize() const {
  auto size = originalImageSize();
  auto rotation = originalImageRotation();
  // A 4000 x 3000 image stored with a quarter turn is reported as 3000 x 4000.
  if (rotation == 90 || rotation == 270) return {size.height, size.width};
  return size;
}

core::Rotation90 ImageAdjustmentStack::originalImageRotation90() const {
  switch (originalImageRotation()) {
    case 90:
      return core::Rotation90::rotation90;
    case 180:
      return core::Rotation90::rotation180;
    case 270:
      return core::Rotation90::rotation270;
    // Only exactly 90, 180 and 270 count as turns; -90 or 450 is taken as no rotation.
    default:
      return core::Rotation90::noRotation;
  }
}

// Nothing is cross-checked: a crop whose originalSize differs from originalImageSize is stored as
// given, and normalizedCropRect then divides by the crop's own size.
EmptyImageAdjustmentStack::EmptyImageAdjustmentStack(core::CGSize originalImageSize, bool originalImageIsRaw,
                                                     bool hasNonSupportedAdjustments,
                                                     bool hasStandardAdjustmentsAppliedLocally,
                                                     std::int64_t originalImageRotation, std::int64_t combinedRotation,
                                                     std::optional<CropAdjustment> cropAdjustment,
                                                     std::optional<StraightenAdjustment> straightenAdjustment,
                                                     std::optional<FlipAdjustment> flipAdjustment)
    : originalImageSize_(originalImageSize),
      originalImageIsRaw_(originalImageIsRaw),
      hasNonSupportedAdjustments_(hasNonSupportedAdjustments),
      hasStandardAdjustmentsAppliedLocally_(hasStandardAdjustmentsAppliedLocally),
      originalImageRotation_(originalImageRotation),
      combinedRotation_(combinedRotation),
      cropAdjustment_(std::move(cropAdjustment)),
      straightenAdjustment_(std::move(straightenAdjustment)),
      flipAdjustment_(std::move(flipAdjustment)) {}

}  // namespace tremoline::kit
