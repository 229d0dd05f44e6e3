#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tremoline::core {

/// Graphics float: always double precision.
using CGFloat = double;

/// A quarter-turn rotation of an image.
enum class Rotation90 : int { noRotation = 0, rotation90 = 90, rotation180 = 180, rotation270 = 270 };

struct CGRect;

/// A point in graphics coordinates.
struct CGPoint {
  CGFloat x = 0;
  CGFloat y = 0;
  bool operator==(const CGPoint&) const = default;

  /// "x:%.Nf y:%.Nf" with N decimals derived from the precision.
  std::string formatted(CGFloat precision) const;
  /// The point turned by the angle about the origin, moved into the rectangle of the given size, rounded.
  CGPoint rotated(CGFloat angle, const CGRect& in) const;
  /// Parses "{x,y}".
  static std::optional<CGPoint> fromText(std::optional<std::string_view> text);
};

/// A width and height.
struct CGSize {
  CGFloat width = 0;
  CGFloat height = 0;
  bool operator==(const CGSize&) const = default;

  CGFloat aspectRatio() const;
  CGFloat widthForHeight(CGFloat height) const;
  CGFloat heightForWidth(CGFloat width) const;
  CGSize aspectFitted(CGSize bounds) const;
  CGSize aspectFittedInSquareOfSide(CGFloat side) const;
  CGSize aspectFittedWithoutEnlarging(CGSize bounds) const;
  CGSize squareOfShorterSide() const;
  CGPoint centeredSquareOffset() const;
  CGSize rotated(Rotation90 rotation) const;
  /// Swapped for EXIF orientations 5 to 8.
  CGSize oriented(int orientation) const;
  CGSize floored() const;
  CGSize expanded(CGFloat dx, CGFloat dy) const;
  CGSize diagonalGap(CGFloat value) const;
  CGSize rotatedBoundingSize(CGFloat angle) const;
  CGSize rotationMargins(CGFloat angle) const;
  CGPoint rotationOffset(CGFloat angle) const;
  /// Rounding rules of the standard library's floating-point rounding.
  enum class RoundingRule { toNearestOrAwayFromZero, toNearestOrEven, up, down, towardZero, awayFromZero };
  CGSize rounded(RoundingRule rule) const;
  /// The largest axis-aligned rectangle of this aspect ratio that stays inside the size turned by the angle.
  CGSize largestInscribedSize(CGFloat straightenDegrees) const;
};

/// A rectangle; every measure takes it in standard form (non-negative width and height).
struct CGRect {
  CGPoint origin;
  CGSize size;
  CGRect() = default;
  CGRect(CGFloat x, CGFloat y, CGFloat w, CGFloat h) : origin{x, y}, size{w, h} {}
  bool operator==(const CGRect&) const = default;

  CGRect standardized() const;
  CGFloat minX() const;
  CGFloat minY() const;
  CGFloat maxX() const;
  CGFloat maxY() const;
  CGFloat midX() const { return (minX() + maxX()) / 2; }
  CGFloat midY() const { return (minY() + maxY()) / 2; }
  CGFloat width() const;
  CGFloat height() const;
  bool isEmpty() const;
  bool isNull() const;
  CGPoint center() const { return {midX(), midY()}; }
  bool contains(const CGRect& inner) const;
  /// The null rectangle when the two do not meet.
  CGRect intersection(const CGRect& other) const;

  /// "%.Nf:%.Nf:%.Nf:%.Nf" of x, y, width, height; decimals outside 0-12 give 6.
  std::string text(int decimals) const;
  /// Parses the colon form written by text().
  static std::optional<CGRect> fromText(std::optional<std::string_view> text);
  /// "x:.. y:.. <size text>".
  std::string formattedWithPrecision(CGFloat precision) const;
  /// The square of the shorter side of the size, centred on this rectangle's centre, kept inside the size.
  CGRect centeredSquare(CGSize in) const;
  /// Bounding box after turning about a point (the own centre when absent).
  CGRect rotated(CGFloat degrees, std::optional<CGPoint> around = std::nullopt) const;
};

/// The largest rectangle of the aspect ratio centred inside the bounding rectangle.
CGRect aspectFitRect(CGSize aspectRatio, const CGRect& bounding);

/// The text of a size with the arrow glyphs of image size descriptions.
std::string formattedRangeWithPrecision(CGSize size, CGFloat precision);
/// Decimals for a precision: max(1, -floor(log10 p)).
int decimalsForPrecision(CGFloat precision);

/// Saturating conversion: NaN and infinities give 0, out-of-range values the nearest limit.
int64_t clampedToInt(double value);
/// True when the value is finite and fits a signed 64-bit integer after truncation.
bool fitsInt64(double value);
/// True when the value is finite, positive and at most the limit.
bool isUsablePixelDimension(double value, double limit = 1 << 20);

/// Corners of a rectangle (y axis pointing down).
struct CGRectCorner {
  uint32_t rawValue = 0;
  static constexpr uint32_t topLeft = 1, topRight = 2, bottomLeft = 4, bottomRight = 8, allCorners = 15;
  bool contains(uint32_t corner) const { return (rawValue & corner) == corner; }
  bool isEmpty() const { return rawValue == 0; }
  CGRectCorner unionWith(CGRectCorner o) const { return {rawValue | o.rawValue}; }
  CGRectCorner intersection(CGRectCorner o) const { return {rawValue & o.rawValue}; }
  CGRectCorner symmetricDifference(CGRectCorner o) const { return {rawValue ^ o.rawValue}; }
  bool operator==(const CGRectCorner&) const = default;
};

std::optional<Rotation90> rotation90FromRawValue(int raw);
/// Degrees reduced modulo 360; only 90, 180 and 270 give a turn.
std::optional<Rotation90> rotation90FromDegrees(std::optional<int64_t> degrees);
/// EXIF orientation to the rotation it implies; mirroring is dropped; values outside 1-8 give none.
Rotation90 rotation90FromOrientation(std::optional<int64_t> orientation);
uint32_t exifOrientation(Rotation90 rotation);
Rotation90 inverse(Rotation90 rotation);
double radians(Rotation90 rotation);
std::string description(Rotation90 rotation);
bool swapsSides(Rotation90 rotation);
int rawValue(Rotation90 rotation);
/// Coded as the bare number of degrees.
std::string rotation90JSON(Rotation90 rotation);
/// Only 0, 90, 180 and 270 decode.
std::optional<Rotation90> rotation90FromJSON(std::string_view json);

/// Rotation direction, coded as its text.
enum class RotationDirection { CCW, CW };
std::optional<RotationDirection> rotationDirectionFromRawValue(std::string_view raw);
std::string_view rawValue(RotationDirection direction);

/// Elements of a drawing path.
struct PathElement {
  enum class Kind { moveTo, lineTo, curveTo, closePath };
  Kind kind = Kind::moveTo;
  CGPoint points[3];
};

/// A drawing path made of move, line, cubic-curve and close elements.
struct BezierPath {
  std::vector<PathElement> elements;
  /// A closed path with the chosen corners rounded by the radii.
  static BezierPath roundedRect(const CGRect& rect, CGRectCorner corners, CGSize radii);
  /// One arc (angles in radians; the flag as in a flipped coordinate system).
  static BezierPath arc(CGPoint center, CGFloat radius, CGFloat startAngle, CGFloat endAngle, bool clockwise);
  /// Copy of the elements; kinds this path cannot hold are left out.
  BezierPath cgPath() const { return *this; }
};

/// An RGBA colour in 0-1 components.
struct RGBAComponents {
  double red = 0, green = 0, blue = 0, alpha = 1;
  bool operator==(const RGBAComponents&) const = default;
};

/// Reads "#" then hexadecimal digits; low 32 bits give red, green, blue.
std::optional<RGBAComponents> colorFromHexString(std::string_view text, double alpha);
/// Reads "NSCalibratedRGBColorSpace r g b a".
std::optional<RGBAComponents> colorFromCalibratedDescription(std::optional<std::string_view> text);
/// Reads "#" followed by hexadecimal digits as one 64-bit number; nullopt when it does not parse.
std::optional<uint64_t> parseHexColorNumber(std::string_view text);

/// Static rectangle operations.
class GeometryUtilities {
 public:
  /// Maps a rectangle of the unrotated container to the coordinates of the turned image.
  static CGRect convert(const CGRect& rect, const CGRect& container, Rotation90 rotation, bool flipped);
  /// Maps a rectangle in a container of the given size seen after a quarter turn.
  static CGRect convert(const CGRect& rect, CGSize container, Rotation90 rotation);
  static CGSize rotatedSize(CGSize size, Rotation90 rotation);
  /// Bounding box of the rectangle turned about the origin; moved to (0, 0) when asked.
  static CGRect rotatedRect(bool moveToOrigin, CGFloat angle, const CGRect& rect);
  /// The straighten crop: the largest inscribed rectangle centred on the turned rectangle's box.
  static CGRect rotatedBounds(CGFloat angle, const CGRect& rect);
};

}  // namespace tremoline::core
