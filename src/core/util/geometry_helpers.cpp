/*
 * Does plane geometry on points, sizes and rectangles, and converts them, quarter turns and
 * colours to and from text. Rectangles may be stored with negative width or height; minX() to
 * maxY(), width() and height() correct for that on reading, while origin and size give the raw
 * values. Free turns run through rotatedAbout, which turns four corners and boxes them again, and
 * aspect fitting through aspectFitRect. Angle units differ: CGRect::rotated and
 * largestInscribedSize take degrees, the other free-angle functions radians. Parsers consume a
 * local string_view from the front and return nullopt on the first mismatch. Nothing here keeps
 * state between calls.
 */
#include "core/util/geometry_helpers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <numbers>

#include "core/util/imaging_format.h"

namespace tremoline::core {

namespace {

// U+FE0E is the variation selector that asks for the plain text form of the arrow instead of the
// emoji form.
constexpr const char* kHorizontalArrow = "\u2194\uFE0E:";
constexpr const char* kVerticalArrow = "\u2195\uFE0E:";

CGRect boundingBox(const CGPoint (&corners)[4]) {
  // Seeded from a real corner, not from zero, so a box far from the origin is not stretched to
  // reach it.
  CGFloat minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
  for (const auto& c : corners) {
    minX = std::min(minX, c.x);
    maxX = std::max(maxX, c.x);
    minY = std::min(minY, c.y);
    maxY = std::max(maxY, c.y);
  }
  return {minX, minY, maxX - minX, maxY - minY};
}

// The angle is in radians, and a positive one turns the x axis towards the y axis. The result is
// the upright box around the turned corners, so it is usually larger than the input, and turning
// back does not restore the original.
CGRect rotatedAbout(const CGRect& rect, CGFloat angle, CGPoint pivot) {
  CGRect r = rect.standardized();
  const CGFloat c = std::cos(angle), s = std::sin(angle);
  auto turn = [&](CGFloat x, CGFloat y) {
    const CGFloat dx = x - pivot.x, dy = y - pivot.y;
    return CGPoint{pivot.x + dx * c - dy * s, pivot.y + dx * s + dy * c};
  };
  CGPoint corners[4] = {turn(r.minX(), r.minY()), turn(r.maxX(), r.minY()), turn(r.minX(), r.maxY()),
                        turn(r.maxX(), r.maxY())};
  return boundingBox(corners);
}

}  // namespace

// Counts the decimals needed to show a step of this precision: 0.05 has a log10 of about -1.3,
// floored to -2, giving 2. Steps of 1 and above still give one decimal.
int decimalsForPrecision(CGFloat precision) {
  // The negated comparison also catches NaN, which would otherwise reach the cast to int.
  if (!(precision > 0) || !std::isfinite(precision)) return 1;
  return std::max(1, static_cast<int>(-std::floor(std::log10(precision))));
}

std::string CGPoint::formatted(CGFloat precision) const {
  const int d = decimalsForPrecision(precision);
  return "x:" + formatFixed(x, d) + " y:" + formatFixed(y, d);
}

// Turns about the origin, then shifts the result back into the positive quadrant. With a quarter
// turn in a rectangle 300 high, (10, 20) becomes (-20, 10) and then (280, 10).
CGPoint CGPoint::rotated(CGFloat angle, const CGRect& in) const {
  const CGFloat c = std::cos(angle), s = std::sin(angle);
  CGPoint p{x * c - y * s, x * s + y * c};
  // A positive angle pushes points to negative x and a negative one to negative y, so the shift
  // goes on a different axis. At zero the sine is zero and nothing moves.
  if (angle > 0) {
    p.x += in.height() * s;
  } else {
    p.y += -in.width() * s;
  }
  return {std::round(p.x), std::round(p.y)};
}

std::optional<CGPoint> CGPoint::fromText(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  std::string_view t = *text;
  if (!scanLiteral(t, "{")) return std::nullopt;
  auto x = scanDouble(t);
  if (!x || !scanLiteral(t, ",")) return std::nullopt;
  auto y = scanDouble(t);
  if (!y || !scanLiteral(t, "}")) return std::nullopt;
  // Trailing whitespace is accepted, other trailing text makes the whole parse fail.
  skipWhitespace(t);
  if (!t.empty()) return std::nullopt;
  // Going through float drops the digits beyond single precision, so "0.1" comes back as roughly
  // 0.1000000015 and not as the double 0.1.
  return CGPoint{static_cast<float>(*x), static_cast<float>(*y)};
}

CGFloat CGSize::aspectRatio() const {
  // Tested before the height, so a 0 by 0 size gives 0 and not infinity.
  if (width == 0) return 0;
  if (height == 0) return std::numeric_limits<CGFloat>::infinity();
  return width / height;
}

CGFloat CGSize::widthForHeight(CGFloat h) const { return h * aspectRatio(); }
CGFloat CGSize::heightForWidth(CGFloat w) const { return w / aspectRatio(); }

CGSize CGSize::aspectFitted(CGSize bounds) const {
  return aspectFitRect(*this, {0, 0, bounds.width, bounds.height}).size;
}
CGSize CGSize::aspectFittedInSquareOfSide(CGFloat side) const { return aspectFitted({side, side}); }
CGSize CGSize::aspectFittedWithoutEnlarging(CGSize bounds) const {
  CGSize fitted = aspectFitted(bounds);
  // Comparing widths is enough because fitting scales both sides by one factor. A 100 by 50 size
  // in 400 by 400 would become 400 by 200, so the original is returned.
  return fitted.width > width ? *this : fitted;
}
CGSize CGSize::squareOfShorterSide() const {
  const CGFloat m = std::min(width, height);
  return {m, m};
}
// Offset that centres the shorter-side square: 400 by 300 gives (50, 0). One component is always
// zero for finite sides.
CGPoint CGSize::centeredSquareOffset() const {
  const CGFloat m = std::min(width, height);
  return {(width - m) / 2, (height - m) / 2};
}
CGSize CGSize::rotated(Rotation90 rotation) const { return swapsSides(rotation) ? CGSize{height, width} : *this; }
CGSize CGSize::oriented(int orientation) const {
  return orientation >= 5 && orientation <= 8 ? CGSize{height, width} : *this;
}
CGSize CGSize::floored() const { return {std::floor(width), std::floor(height)}; }
// The amounts are added on both sides, hence the doubling. Negative amounts shrink and stop at
// zero: 10 by 10 with (-6, 1) gives 0 by 12.
CGSize CGSize::expanded(CGFloat dx, CGFloat dy) const {
  return {std::max<CGFloat>(0, width + 2 * dx), std::max<CGFloat>(0, height + 2 * dy)};
}
CGSize CGSize::diagonalGap(CGFloat value) const { return {std::sqrt(2.0) * std::abs(value - height), width}; }
// The sine is taken of the absolute angle but the cosine keeps its sign, so this is the bounding
// size for angles up to a quarter turn either way. At 90 degrees 400 by 300 becomes 300 by 400.
CGSize CGSize::rotatedBoundingSize(CGFloat a) const {
  return {width * std::cos(a) + height * std::sin(std::abs(a)), width * std::sin(std::abs(a)) + height * std::cos(a)};
}
// Half of the growth of the bounding box, that is, the extra space on each of two opposite sides.
CGSize CGSize::rotationMargins(CGFloat angle) const {
  CGSize r = rotatedBoundingSize(angle);
  return {(r.width - width) / 2, (r.height - height) / 2};
}
// Shift that brings the turned box back to (0, 0) when the turn maps (x, y) to (x cos + y sin, y
// cos - x sin), the opposite sense to CGPoint::rotated. It holds within a quarter turn either way.
CGPoint CGSize::rotationOffset(CGFloat a) const {
  return a >= 0 ? CGPoint{0, width * std::sin(a)} : CGPoint{-height * std::sin(a), 0};
}
CGSize CGSize::rounded(RoundingRule rule) const {
  auto apply = [rule](CGFloat v) -> CGFloat {
    switch (rule) {
      case RoundingRule::toNearestOrAwayFromZero:
        return std::round(v);
      case RoundingRule::toNearestOrEven:
        // nearbyint follows the current floating-point rounding mode, which by default sends ties
        // to even: 2.5 gives 2, where std::round gives 3.
        return std::nearbyint(v);
      case RoundingRule::up:
        return std::ceil(v);
      case RoundingRule::down:
        return std::floor(v);
      case RoundingRule::towardZero:
        return std::trunc(v);
      case RoundingRule::awayFromZero:
        return v < 0 ? std::floor(v) : std::ceil(v);
    }
    return v;
  };
  return {apply(width), apply(height)};
}

// Scales the size down until, turned by the angle, it still fits the original. For 200 by 100 at
// 45 degrees k is 1 / (0.7071 / 100 + 0.7071 / 200), about 94.28, so the result is about 94.28 by
// 47.14. At 0 degrees the size is unchanged.
CGSize CGSize::largestInscribedSize(CGFloat straightenDegrees) const {
  const CGFloat w = width, h = height;
  if (!(w > 0) || !(h > 0)) return *this;
  // Angles beyond 45 degrees are treated as 45.
  const CGFloat a = std::clamp<CGFloat>(straightenDegrees, -45, 45) * std::numbers::pi / 180;
  // The shorter side is the one that limits the fit. In a landscape size k is the new width and
  // the height follows from the ratio; in a portrait size the roles swap.
  if (w / h >= 1) {
    const CGFloat k = 1 / (std::abs(std::sin(a)) / h + std::cos(a) / w);
    return {k, h * k / w};
  }
  const CGFloat k = 1 / (std::abs(std::sin(a)) / w + std::cos(a) / h);
  return {w * k / h, k};
}

// Moves the origin by the negative extent before flipping its sign, so the covered area stays the
// same: x 10 with width -4 becomes x 6 with width 4.
CGRect CGRect::standardized() const {
  CGRect r = *this;
  if (r.size.width < 0) {
    r.origin.x += r.size.width;
    r.size.width = -r.size.width;
  }
  if (r.size.height < 0) {
    r.origin.y += r.size.height;
    r.size.height = -r.size.height;
  }
  return r;
}
CGFloat CGRect::minX() const { return std::min(origin.x, origin.x + size.width); }
CGFloat CGRect::minY() const { return std::min(origin.y, origin.y + size.height); }
CGFloat CGRect::maxX() const { return std::max(origin.x, origin.x + size.width); }
CGFloat CGRect::maxY() const { return std::max(origin.y, origin.y + size.height); }
CGFloat CGRect::width() const { return std::abs(size.width); }
CGFloat CGRect::height() const { return std::abs(size.height); }
// An infinite origin marks the null rectangle, the form intersection() returns when two rectangles
// do not meet.
bool CGRect::isNull() const { return std::isinf(origin.x) || std::isinf(origin.y); }
bool CGRect::isEmpty() const { return isNull() || width() == 0 || height() == 0; }
// Shared edges count as inside, and so does an inner rectangle of zero size. A null rectangle
// neither contains nor is contained.
bool CGRect::contains(const CGRect& inner) const {
  if (isNull() || inner.isNull()) return false;
  return inner.minX() >= minX() && inner.maxX() <= maxX() && inner.minY() >= minY() && inner.maxY() <= maxY();
}
CGRect CGRect::intersection(const CGRect& other) const {
  const CGFloat left = std::max(minX(), other.minX()), right = std::min(maxX(), other.maxX());
  const CGFloat top = std::max(minY(), other.minY()), bottom = std::min(maxY(), other.maxY());
  // The null tests matter when both are null: the edges would then be infinite and their
  // difference NaN. Rectangles that only touch pass the strict comparisons and give a zero-width
  // or zero-height result, which is empty but not null.
  if (isNull() || other.isNull() || right < left || bottom < top) {
    const CGFloat inf = std::numeric_limits<CGFloat>::infinity();
    return {inf, inf, 0, 0};
  }
  return {left, top, right - left, bottom - top};
}

std::string CGRect::text(int decimals) const {
  const int d = decimals >= 0 && decimals <= 12 ? decimals : 6;
  // Writes the stored origin and size, so a negative width or height survives in the text.
  return formatFixed(origin.x, d) + ":" + formatFixed(origin.y, d) + ":" + formatFixed(size.width, d) + ":" +
         formatFixed(size.height, d);
}

std::optional<CGRect> CGRect::fromText(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  std::string_view t = *text;
  double values[4];
  for (int i = 0; i < 4; ++i) {
    if (i > 0 && !scanLiteral(t, ":")) return std::nullopt;
    auto v = scanDouble(t);
    if (!v) return std::nullopt;
    // Narrowed to float as in CGPoint::fromText, so reading back what text() wrote can differ
    // slightly from the original.
    values[i] = static_cast<float>(*v);
  }
  skipWhitespace(t);
  if (!t.empty()) return std::nullopt;
  return CGRect(values[0], values[1], values[2], values[3]);
}

std::string formattedRangeWithPrecision(CGSize size, CGFloat precision) {
  const int d = decimalsForPrecision(precision);
  return std::string(kHorizontalArrow) + formatFixed(size.width, d) + " " + kVerticalArrow +
         formatFixed(size.height, d);
}

std::string CGRect::formattedWithPrecision(CGFloat precision) const {
  const int d = decimalsForPrecision(precision);
  return "x:" + formatFixed(origin.x, d) + " y:" + formatFixed(origin.y, d) + " " +
         formattedRangeWithPrecision(size, precision);
}

// In a 300 by 200 size with the centre at (290, 100), m is 200 and x would be 190, but is held at
// 300 - 200 = 100. Along the shorter side the allowed range is a single value, 0.
CGRect CGRect::centeredSquare(CGSize in) const {
  const CGFloat m = std::min(in.width, in.height);
  const CGPoint c = center();
  return {std::min(in.width - m, std::max<CGFloat>(0, c.x - m / 2)),
          std::min(in.height - m, std::max<CGFloat>(0, c.y - m / 2)), m, m};
}

CGRect CGRect::rotated(CGFloat degrees, std::optional<CGPoint> around) const {
  return rotatedAbout(*this, degrees * std::numbers::pi / 180, around.value_or(center()));
}

CGRect aspectFitRect(CGSize aspect, const CGRect& bounding) {
  const CGRect b = bounding.standardized();
  // A ratio without two positive sides has no shape to fit, so the result is an empty rectangle at
  // the centre, and the divisions below are not reached.
  if (!(aspect.width > 0) || !(aspect.height > 0)) return {b.midX(), b.midY(), 0, 0};
  // The smaller factor makes both sides fit: 400 by 200 in 100 by 100 gives min(0.25, 0.5), so 100
  // by 50 placed at y 25.
  const CGFloat scale = std::min(b.width() / aspect.width, b.height() / aspect.height);
  const CGFloat w = aspect.width * scale, h = aspect.height * scale;
  return {b.minX() + (b.width() - w) / 2, b.minY() + (b.height() - h) / 2, w, h};
}

int64_t clampedToInt(double value) {
  if (std::isnan(value) || std::isinf(value)) return 0;
  if (value <= static_cast<double>(std::numeric_limits<int64_t>::min())) return std::numeric_limits<int64_t>::min();
  // The largest int64_t rounds up to 2^63 as a double, so the comparison must include equality;
  // casting 2^63 itself would overflow.
  if (value >= static_cast<double>(std::numeric_limits<int64_t>::max())) return std::numeric_limits<int64_t>::max();
  return static_cast<int64_t>(value);
}

bool fitsInt64(double value) {
  // The upper bound is exclusive because 2^63 is one more than the largest int64_t.
  return std::isfinite(value) && value > -9223372036854775808.0 && value < 9223372036854775808.0;
}

// Positive values below 1, such as 0.5, are refused too; they would truncate to no pixels.
bool isUsablePixelDimension(double value, double limit) { return std::isfinite(value) && value >= 1 && value <= limit; }

std::optional<Rotation90> rotation90FromRawValue(int raw) {
  switch (raw) {
    case 0:
      return Rotation90::noRotation;
    case 90:
      return Rotation90::rotation90;
    case 180:
      return Rotation90::rotation180;
    case 270:
      return Rotation90::rotation270;
    default:
      return std::nullopt;
  }
}

// Only a missing value gives nullopt. Degrees that are not a quarter turn, such as 45, give
// noRotation, unlike rotation90FromRawValue, which rejects them.
std::optional<Rotation90> rotation90FromDegrees(std::optional<int64_t> degrees) {
  if (!degrees) return std::nullopt;
  int64_t d = *degrees;
  if (d < 0 || d > 360) {
    d %= 360;
    // The remainder keeps the sign of the dividend, so -90 stays -90 and needs a full turn added
    // to become 270.
    if (d < 0) d += 360;
  }
  switch (d) {
    case 90:
      return Rotation90::rotation90;
    case 180:
      return Rotation90::rotation180;
    case 270:
      return Rotation90::rotation270;
    default:
      return Rotation90::noRotation;
  }
}

Rotation90 rotation90FromOrientation(std::optional<int64_t> orientation) {
  if (!orientation) return Rotation90::noRotation;
  switch (*orientation) {
    case 3:
    case 4:
      return Rotation90::rotation180;
    case 5:
    case 6:
      return Rotation90::rotation90;
    case 7:
    case 8:
      return Rotation90::rotation270;
    default:
      return Rotation90::noRotation;
  }
}

// Yields only the unmirrored orientations, so a mirrored one does not survive a round trip: 5
// becomes rotation90 and then 6.
uint32_t exifOrientation(Rotation90 r) {
  switch (r) {
    case Rotation90::noRotation:
      return 1;
    case Rotation90::rotation90:
      return 6;
    case Rotation90::rotation180:
      return 3;
    case Rotation90::rotation270:
      return 8;
  }
  return 1;
}

Rotation90 inverse(Rotation90 r) {
  switch (r) {
    case Rotation90::rotation90:
      return Rotation90::rotation270;
    case Rotation90::rotation270:
      return Rotation90::rotation90;
    default:
      // No rotation and a half turn are their own inverses.
      return r;
  }
}

double radians(Rotation90 r) {
  switch (r) {
    case Rotation90::noRotation:
      return 0;
    case Rotation90::rotation90:
      return 1.5707963267948966;
    case Rotation90::rotation180:
      return 3.141592653589793;
    case Rotation90::rotation270:
      return 4.71238898038469;
  }
  return 0;
}

std::string description(Rotation90 r) {
  switch (r) {
    case Rotation90::noRotation:
      return "no Rotation";
    case Rotation90::rotation90:
      return "90deg";
    case Rotation90::rotation180:
      return "180deg";
    case Rotation90::rotation270:
      return "270deg";
  }
  return "no Rotation";
}

bool swapsSides(Rotation90 r) { return r == Rotation90::rotation90 || r == Rotation90::rotation270; }
int rawValue(Rotation90 r) { return static_cast<int>(r); }

std::string rotation90JSON(Rotation90 r) { return std::to_string(rawValue(r)); }

// Accepts one integer with optional whitespace around it. "90.0" fails because ".0" is left over,
// and 45 fails in rotation90FromRawValue.
std::optional<Rotation90> rotation90FromJSON(std::string_view json) {
  skipWhitespace(json);
  int value = 0;
  // from_chars does not skip leading whitespace itself, hence the call above, and it reports a
  // number too large for int as an error.
  auto result = std::from_chars(json.data(), json.data() + json.size(), value);
  if (result.ec != std::errc() || result.ptr == json.data()) return std::nullopt;
  std::string_view rest(result.ptr, static_cast<size_t>(json.data() + json.size() - result.ptr));
  skipWhitespace(rest);
  if (!rest.empty()) return std::nullopt;
  return rotation90FromRawValue(value);
}

std::optional<RotationDirection> rotationDirectionFromRawValue(std::string_view raw) {
  if (raw == "CCW") return RotationDirection::CCW;
  if (raw == "CW") return RotationDirection::CW;
  return std::nullopt;
}
std::string_view rawValue(RotationDirection d) { return d == RotationDirection::CCW ? "CCW" : "CW"; }

// Walks the outline from the top left along the top, then down the right side, with y pointing
// down. The radii are used as given, so the caller must keep them small enough for the sides they
// share.
BezierPath BezierPath::roundedRect(const CGRect& rect, CGRectCorner corners, CGSize radii) {
  // Distance of a control point from the corner, as a fraction of the radius. With radius 10 it
  // lies about 4.48 from the corner and 5.52 from the end of the curve.
  constexpr CGFloat k = 0.447771526;
  const CGFloat minX = rect.minX(), minY = rect.minY(), maxX = rect.maxX(), maxY = rect.maxY();
  const CGFloat rx = radii.width, ry = radii.height;
  BezierPath p;
  auto move = [&](CGFloat x, CGFloat y) { p.elements.push_back({PathElement::Kind::moveTo, {{x, y}, {}, {}}}); };
  auto line = [&](CGFloat x, CGFloat y) { p.elements.push_back({PathElement::Kind::lineTo, {{x, y}, {}, {}}}); };
  // Takes the end point first but stores it last. Readers of the path find the end point in
  // points[2] for a curve, and in points[0] for a move or line.
  auto curve = [&](CGPoint to, CGPoint c1, CGPoint c2) {
    p.elements.push_back({PathElement::Kind::curveTo, {c1, c2, to}});
  };
  // A rounded top left corner is drawn last, so the path starts where that curve will end. This
  // test must match the one before the close.
  if (corners.contains(CGRectCorner::topLeft)) {
    move(minX + rx, minY);
  } else {
    move(minX, minY);
  }
  if (corners.contains(CGRectCorner::topRight)) {
    line(maxX - rx, minY);
    curve({maxX, minY + ry}, {maxX - rx * k, minY}, {maxX, minY + ry * k});
  } else {
    line(maxX, minY);
  }
  if (corners.contains(CGRectCorner::bottomRight)) {
    line(maxX, maxY - ry);
    curve({maxX - rx, maxY}, {maxX, maxY - ry * k}, {maxX - rx * k, maxY});
  } else {
    line(maxX, maxY);
  }
  if (corners.contains(CGRectCorner::bottomLeft)) {
    line(minX + rx, maxY);
    curve({minX, maxY - ry}, {minX + rx * k, maxY}, {minX, maxY - ry * k});
  } else {
    line(minX, maxY);
  }
  if (corners.contains(CGRectCorner::topLeft)) {
    line(minX, minY + ry);
    curve({minX + rx, minY}, {minX, minY + ry * k}, {minX + rx * k, minY});
  } else {
    line(minX, minY);
  }
  p.elements.push_back({PathElement::Kind::closePath, {}});
  return p;
}

BezierPath BezierPath::arc(CGPoint center, CGFloat radius, CGFloat startAngle, CGFloat endAngle, bool clockwise) {
  // The flag is handed on inverted, so "clockwise" sweeps towards growing angles.
  const CGFloat twoPi = 2 * std::numbers::pi;
  // Whole turns are added or removed until the sign fits the direction. From pi/2 to 0 with the
  // flag set, -pi/2 becomes 3 pi/2, drawn as three segments.
  CGFloat sweep = endAngle - startAngle;
  if (clockwise) {
    while (sweep < 0) sweep += twoPi;
  } else {
    while (sweep > 0) sweep -= twoPi;
  }
  BezierPath p;
  auto at = [&](CGFloat a) { return CGPoint{center.x + radius * std::cos(a), center.y + radius * std::sin(a)}; };
  p.elements.push_back({PathElement::Kind::moveTo, {at(startAngle), {}, {}}});
  // One cubic covers at most a quarter turn. The small subtraction keeps rounding noise from
  // adding a segment when the sweep is an exact multiple of a quarter, and the minimum of 1
  // prevents a division by zero below.
  const int segments = std::max(1, static_cast<int>(std::ceil(std::abs(sweep) / (std::numbers::pi / 2) - 1e-9)));
  const CGFloat step = sweep / segments;
  // Length of the control handles for one segment, about 0.5523 times the radius for a quarter
  // turn. It carries the sign of step, so the handles point the right way in both directions.
  const CGFloat handle = 4.0 / 3.0 * std::tan(step / 4) * radius;
  CGFloat a = startAngle;
  // With a zero sweep the path holds just the initial move. The path is left open in every case.
  for (int i = 0; i < segments && sweep != 0; ++i) {
    const CGFloat b = a + step;
    const CGPoint p0 = at(a), p3 = at(b);
    // The handles lie along the tangent (-sin, cos): forwards from the start point and backwards
    // from the end point.
    const CGPoint c1{p0.x - handle * std::sin(a), p0.y + handle * std::cos(a)};
    const CGPoint c2{p3.x + handle * std::sin(b), p3.y - handle * std::cos(b)};
    p.elements.push_back({PathElement::Kind::curveTo, {c1, c2, p3}});
    a = b;
  }
  return p;
}

namespace {

// Reads hexadecimal digits (an optional 0x prefix as a scanner would accept); saturates on overflow.
std::optional<uint64_t> scanHex(std::string_view& t) {
  skipWhitespace(t);
  // The prefix is dropped before digits are counted, so "0x" alone gives nullopt.
  if (t.size() >= 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) t.remove_prefix(2);
  uint64_t value = 0;
  bool any = false;
  while (!t.empty()) {
    const char c = t.front();
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) break;
    // Tested before the shift, which would lose the top four bits. Once saturated, the value stays
    // at the maximum however many digits follow.
    value = value > (std::numeric_limits<uint64_t>::max() >> 4) ? std::numeric_limits<uint64_t>::max()
                                                                : (value << 4) | static_cast<uint64_t>(digit);
    any = true;
    t.remove_prefix(1);
  }
  if (!any) return std::nullopt;
  return value;
}

}  // namespace

// Reading stops at the first character that is not a hexadecimal digit and the rest is ignored, so
// "#FF0000 x" still parses.
std::optional<uint64_t> parseHexColorNumber(std::string_view text) {
  if (!scanLiteral(text, "#")) return std::nullopt;
  return scanHex(text);
}

std::optional<RGBAComponents> colorFromHexString(std::string_view text, double alpha) {
  auto number = parseHexColorNumber(text);
  if (!number) return std::nullopt;
  // The channels come from the low 24 bits and alpha from the argument. "#FF8000" gives 1, 128/255
  // and 0; "#11223344" drops the 11. Short forms are not expanded: "#FFF" is 0x000FFF, so red is
  // 0, green 15/255 and blue 1.
  const uint32_t v = static_cast<uint32_t>(*number);
  return RGBAComponents{((v >> 16) & 0xFF) / 255.0, ((v >> 8) & 0xFF) / 255.0, (v & 0xFF) / 255.0, alpha};
}

std::optional<RGBAComponents> colorFromCalibratedDescription(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  std::string_view t = *text;
  constexpr std::string_view kPrefix = "NSCalibratedRGBColorSpace";
  if (t.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
  t.remove_prefix(kPrefix.size());
  double c[4];
  for (double& v : c) {
    auto value = scanDouble(t);
    if (!value) return std::nullopt;
    v = *value;
  }
  skipWhitespace(t);
  if (!t.empty()) return std::nullopt;
  // Components are passed on as read, without clamping to the range 0 to 1.
  return RGBAComponents{c[0], c[1], c[2], c[3]};
}

CGRect GeometryUtilities::convert(const CGRect& r, const CGRect& c, Rotation90 rotation, bool flipped) {
  // Only the container's width and height are used, not its origin. For a 400 by 300 container and
  // a rectangle (10, 20, 30, 40), a is (240, 10, 40, 30) and b is (20, 360, 40, 30).
  const CGRect a{c.height() - r.maxY(), r.minX(), r.height(), r.width()};
  const CGRect b{r.minY(), c.width() - r.maxX(), r.height(), r.width()};
  switch (rotation) {
    case Rotation90::noRotation:
      return r;
    case Rotation90::rotation90:
      return flipped ? b : a;
    case Rotation90::rotation180:
      return {c.width() - r.maxX(), c.height() - r.maxY(), r.width(), r.height()};
    case Rotation90::rotation270:
      return flipped ? a : b;
  }
  return r;
}

// For standardized rectangles the quarter turns match the other overload with flipped set to true,
// so the two are not interchangeable when flipped is false.
CGRect GeometryUtilities::convert(const CGRect& r, CGSize container, Rotation90 rotation) {
  const CGFloat W = container.width, H = container.height;
  switch (rotation) {
    case Rotation90::noRotation:
      return r;
    case Rotation90::rotation90:
      return {r.origin.y, W - r.maxX(), r.height(), r.width()};
    case Rotation90::rotation180:
      return {W - r.maxX(), H - r.maxY(), r.width(), r.height()};
    case Rotation90::rotation270:
      return {H - r.maxY(), r.origin.x, r.height(), r.width()};
  }
  return r;
}

CGSize GeometryUtilities::rotatedSize(CGSize size, Rotation90 rotation) { return size.rotated(rotation); }

CGRect GeometryUtilities::rotatedRect(bool moveToOrigin, CGFloat angle, const CGRect& rect) {
  CGRect box = rotatedAbout(rect, angle, {0, 0});
  if (moveToOrigin) box.origin = {0, 0};
  return box;
}

// For 200 by 100 at pi/4 the box is about 212.13 square and the crop 94.28 by 47.14, placed at
// about (58.93, 82.50). The coordinates are relative to the corner of the turned box, not to the
// input's origin.
CGRect GeometryUtilities::rotatedBounds(CGFloat angle, const CGRect& rect) {
  const CGSize s = rect.standardized().size.largestInscribedSize(angle * 180 / std::numbers::pi);
  const CGRect box = rotatedRect(true, angle, rect);
  return {box.midX() - s.width / 2, box.midY() - s.height / 2, s.width, s.height};
}

}  // namespace tremoline::core
