/*
 * Converts colours between gamma-encoded sRGB, XYZ, L*a*b*, its cylindrical form, L*u*v*, HSV and
 * HSL. XYZ is the hub: an RGB colour is linearised and multiplied by a matrix to reach it, and the
 * other device-independent forms are computed from there, so longer routes are chains of the short
 * ones. L*a*b* has its white fixed by constants, while L*u*v* takes its white from the illuminant
 * passed in. The conversions don't clamp, so a colour outside the sRGB gamut comes out with
 * channels below 0 or above 1.
 */
#include "core/imaging/color_spaces.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "core/util/geometry_helpers.h"
#include "core/util/imaging_format.h"

namespace tremoline::core {

namespace {

// The white that L*a*b* divides by, on the scale where Y is 1. It has to agree with the 2° case of
// Illuminants::whitePoint, which holds the same numbers times 100.
constexpr double kXn = 0.95047, kYn = 1.0, kZn = 1.08883;
// The threshold, slope and offset belong together: they make the straight part of labF meet the
// cube root at the threshold. Changing one alone opens a step in the curve.
constexpr double kLabThreshold = 0.008856, kLabSlope = 7.787036, kLabOffset = 0.137931;
// L*u*v* uses its own, more precise constants; they aren't interchangeable with the rounded L*a*b*
// ones above.
constexpr double kLuvEpsilon = 0.008856453001499176, kLuvKappa = 903.2962962962963;
constexpr double kSixTwentyNinths = 0.20689655172413793, kFourTwentyNinths = 0.13793103448275862;
constexpr double kLuvInverseSlope = 0.12841854934601665;
constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kBlack = 1e-20;

// Undoes encodeChannel. The curve is applied to the magnitude and the sign put back afterwards,
// because std::pow of a negative base with a fractional exponent is NaN and out-of-gamut channels
// can be negative.
double decodeChannel(double c) {
  const double a = std::abs(c);
  const double v = a > 0.04045 ? std::pow((a + 0.055) / 1.055, 2.4) : a / 12.92;
  return c > 0 ? v : -v;
}

double encodeChannel(double c) {
  const double a = std::abs(c);
  const double v = a > 0.0031308 ? 1.055 * std::pow(a, 0.4166666666666667) - 0.055 : 12.92 * a;
  return c > 0 ? v : -v;
}

// For example t = 0.18 takes the cube root, 0.5646, which toLAB turns into a lightness of 116 *
// 0.5646 - 16 = 49.5.
double labF(double t) { return t > kLabThreshold ? std::pow(t, 0.3333333333333333) : kLabSlope * t + kLabOffset; }

// Tests the cube, not f, so that the branch switches at the same t as in labF and a round trip
// uses matching halves of the curve.
double labInverse(double f) {
  const double cube = f * f * f;
  return cube > kLabThreshold ? cube : (f - kLabOffset) / kLabSlope;
}

// Brings the white to Y = 100 whichever scale the illuminant reports, since the L*u*v* formulas
// below work on that scale.
std::array<double, 3> scaledWhite(const Illuminant& illuminant) {
  const XYZColor w = illuminant.whitePoint();
  const double k = w._scaled ? 1 : 100;
  return {w._X * k, w._Y * k, w._Z * k};
}

// Digits are produced from the low end and put in front. A channel of 0.04 gives 10.2, rounds to
// 10, becomes "A" and is padded to "0A"; zero still passes through the loop once and ends as "00".
std::string hexChannel(double channel) {
  const float scaled = static_cast<float>(channel * 255.0);
  const auto rounded = static_cast<int64_t>(std::round(scaled));
  static const char* digits = "0123456789ABCDEF";
  auto u = static_cast<uint64_t>(rounded);
  std::string text;
  do {
    text.insert(text.begin(), digits[u & 0xF]);
    u >>= 4;
  } while (u != 0);
  if (text.size() < 2) text.insert(text.begin(), '0');
  return text;
}

}  // namespace

XYZColor XYZColor::fromComponents(float X, float Y, float Z) { return {X, Y, Z, 1, false}; }

XYZColor XYZColor::reciprocalOf(float X, float Y, float Z) { return {1.0f / X, 1.0f / Y, 1.0f / Z, 1, false}; }

std::optional<XYZColor> XYZColor::fromArray(const std::vector<float>& array) {
  if (array.size() != 3) return std::nullopt;
  return XYZColor(array[0], array[1], array[2], 1, false);
}

// Solves the 1960 definitions u = 4X/d and v = 6Y/d, with d = X + 15Y + 3Z, for X and Z while Y is
// held at 1. v must not be zero, as it is the divisor.
std::optional<XYZColor> XYZColor::fromUV(std::optional<double> u, std::optional<double> v) {
  if (!u || !v) return std::nullopt;
  return XYZColor(9 * *u / (6 * *v), 1, (12 - 3 * *u - 30 * *v) / (6 * *v), 1, false);
}

// The same solution for the 1976 pair, where v' is 1.5 times the 1960 v, hence the different
// factors.
std::optional<XYZColor> XYZColor::fromUVPrime(std::optional<double> up, std::optional<double> vp) {
  if (!up || !vp) return std::nullopt;
  return XYZColor(9 * *up / (4 * *vp), 1, (12 - 3 * *up - 20 * *vp) / (4 * *vp), 1, false);
}

std::array<float, 3> XYZColor::floatComponents() const {
  return {static_cast<float>(_X), static_cast<float>(_Y), static_cast<float>(_Z)};
}

XYZColor XYZColor::toScaled() const {
  if (_scaled) return *this;
  return {_X * 100, _Y * 100, _Z * 100, _alpha, true};
}

XYZColor XYZColor::toUnscaled() const {
  if (!_scaled) return *this;
  return {_X / 100, _Y / 100, _Z / 100, _alpha, false};
}

// Dividing by Y makes the result independent of the scale of the input, so the flag is false
// whatever it was before. Y must not be zero.
XYZColor XYZColor::normalizedToY() const { return {_X / _Y, 1, _Z / _Y, _alpha, false}; }

std::array<float, 3> XYZColor::normalizedFloatComponents() const {
  return {static_cast<float>(_X / _Y), 1.0f, static_cast<float>(_Z / _Y)};
}

std::pair<double, double> XYZColor::xy() const {
  const double s = _X + _Y + _Z;
  return {_X / s, _Y / s};
}

std::pair<double, double> XYZColor::uvPrime() const {
  const double d = _X + 15 * _Y + 3 * _Z;
  return {4 * _X / d, 9 * _Y / d};
}

std::pair<double, double> XYZColor::uv1960() const {
  const double d = _X + 15 * _Y + 3 * _Z;
  return {4 * _X / d, 6 * _Y / d};
}

std::array<double, 3> XYZColor::xyFromUVPrime(double up, double vp) {
  const double d = 6 * up - 16 * vp + 12;
  return {9 * up / d, 4 * vp / d, 1};
}

bool XYZColor::isBlack() const { return std::abs(_X) < kBlack && std::abs(_Y) < kBlack && std::abs(_Z) < kBlack; }

// Compares the stored numbers without looking at the scale flag, so both colours need to be on the
// same scale. Alpha plays no part.
bool XYZColor::isClose(const XYZColor& o, double tolerance) const {
  return std::abs(_X - o._X) < tolerance && std::abs(_Y - o._Y) < tolerance && std::abs(_Z - o._Z) < tolerance;
}

// Both sides are brought to the unscaled form first, so a colour can equal its scaled counterpart.
// The comparison is exact, and the division by 100 may round.
bool XYZColor::operator==(const XYZColor& o) const {
  const XYZColor a = toUnscaled(), b = o.toUnscaled();
  return a._X == b._X && a._Y == b._Y && a._Z == b._Z && _alpha == o._alpha;
}

// The matrix expects white at Y = 1, so the scale is removed first. It is the inverse of the one
// in RGB_Color::toXYZ; the two must be changed together.
RGB_Color XYZColor::toRGB() const {
  const XYZColor c = toUnscaled();
  const double r = 3.2404542 * c._X - 1.5371385 * c._Y - 0.4985314 * c._Z;
  const double g = -0.969266 * c._X + 1.8760108 * c._Y + 0.041556 * c._Z;
  const double b = 0.0556434 * c._X - 0.2040259 * c._Y + 1.0572252 * c._Z;
  return {encodeChannel(r), encodeChannel(g), encodeChannel(b), _alpha};
}

LABColor XYZColor::toLAB() const {
  const double fx = labF(_X / kXn), fy = labF(_Y / kYn), fz = labF(_Z / kZn);
  return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz), _alpha};
}

LCHColor XYZColor::toLCH() const { return toLAB().toLCH(); }

// Works at Y = 100 and divides by the chosen white; the u and v parts measure the distance of the
// colour's chromaticity from that of the white, so the white itself gives u = v = 0. LuvColor has
// no alpha, so it is dropped here.
LuvColor XYZColor::toLuv(const Illuminant& illuminant) const {
  // For black the denominator d below would be 0 and the chromaticity 0/0, so black is answered
  // directly.
  if (isBlack()) return {0, 0, 0};
  const double k = _scaled ? 1 : 100;
  const double X = _X * k, Y = _Y * k, Z = _Z * k;
  const auto [Xw, Yw, Zw] = scaledWhite(illuminant);
  const double yr = Y / Yw;
  // In the dark branch the later 116 * f - 16 cancels back to yr * kLuvKappa: yr = 0.005 gives L =
  // 4.52. The bright branch takes its cube root in single precision, as LuvColor::toXYZ does for
  // the cube.
  const double f = yr > kLuvEpsilon ? static_cast<double>(std::pow(static_cast<float>(yr), 0.33333334f))
                                    : (yr * kLuvKappa + 16) / 116;
  const double L = 116 * f - 16;
  const double d = X + 15 * Y + 3 * Z, dw = Xw + 15 * Yw + 3 * Zw;
  const double up = 4 * X / d, vp = 9 * Y / d, upw = 4 * Xw / dw, vpw = 9 * Yw / dw;
  return {L, 13 * L * (up - upw), 13 * L * (vp - vpw)};
}

std::string XYZColor::description() const {
  return "XYZ Color X=" + formatShortest(_X) + ", Y=" + formatShortest(_Y) + ", Z=" + formatShortest(_Z);
}

std::string XYZColor::description(int precision) const {
  // A precision outside 0 to 12 falls back to 6 digits instead of being clamped to the nearer end.
  const int p = precision >= 0 && precision <= 12 ? precision : 6;
  return "XYZ Color X=" + formatFixed(_X, p) + ", Y=" + formatFixed(_Y, p) + ", Z=" + formatFixed(_Z, p);
}

std::string XYZColor::fixedDescription() const { return description(6); }

XYZColor LABColor::toXYZ() const {
  const double fy = (l + 16) / 116, fx = fy + a / 500, fz = fy - b / 200;
  return {labInverse(fx) * kXn, labInverse(fy) * kYn, labInverse(fz) * kZn, alpha, false};
}

LCHColor LABColor::toLCH() const {
  // atan2 answers from -180 to 180 degrees, so negative angles are moved up by a turn: a = 0, b =
  // -50 gives -90, then 270. A neutral colour with a = b = 0 gets hue 0.
  double h = std::atan2(b, a) * kDegreesPerRadian;
  if (h < 0) h += 360;
  return {l, std::sqrt(a * a + b * b), h, alpha};
}

RGB_Color LABColor::toRGB() const { return toXYZ().toRGB(); }

LABColor LABColor::interpolated(const LABColor& o, double t) const {
  return {l + (o.l - l) * t, a + (o.a - a) * t, b + (o.b - b) * t, alpha + (o.alpha - alpha) * t};
}

LABColor LCHColor::toLAB() const {
  return {l, c * std::cos(h / kDegreesPerRadian), c * std::sin(h / kDegreesPerRadian), alpha};
}
XYZColor LCHColor::toXYZ() const { return toLAB().toXYZ(); }
RGB_Color LCHColor::toRGB() const { return toLAB().toXYZ().toRGB(); }

LCHColor LCHColor::interpolated(const LCHColor& o, double t) const {
  // Finds the shorter way round the hue circle, as a signed angle. From 350 to 10 the difference
  // is -340; adding 540 gives 200, which less 180 is +20, so halfway lands on hue 0 and not on
  // 180.
  const double delta = std::fmod(std::fmod(o.h - h, 360) + 540, 360) - 180;
  return {l + (o.l - l) * t, c + (o.c - c) * t, std::fmod(h + delta * t + 360, 360), alpha + (o.alpha - alpha) * t};
}

XYZColor LuvColor::toXYZ(const Illuminant& illuminant) const {
  const auto [Xw, Yw, Zw] = scaledWhite(illuminant);
  const double fy = (L + 16) / 116;
  double Y;
  // The bounds correspond to L = 8. L = 50 gives fy = 0.569 and Y = 18.4 for a white of 100; L = 5
  // gives fy = 0.181 and, on the straight part, Y = 0.55.
  if (fy > kSixTwentyNinths) {
    const float f = static_cast<float>(fy);
    Y = Yw * static_cast<double>(f * f * f);
  } else {
    Y = Yw * (fy - kFourTwentyNinths) * kLuvInverseSlope;
  }
  const double D = Xw + 15 * Yw + 3 * Zw;
  const double upw = 4 * Xw / D, vpw = 9 * Yw / D;
  // Z is written as two straight lines in X, Z = a * X + b from the u equation and Z = d - X / 3
  // from the v equation. X is where they cross, and Z follows from the first line.
  const double a = (52 * L / (u + 13 * L * upw) - 1) / 3;
  const double b = -5 * Y;
  const double d = Y * (39 * L / (v + 13 * L * vpw) - 5);
  const double X = (d - b) / (a + 1.0 / 3);
  const double Z = X * a + b;
  return {X / 100, Y / 100, Z / 100, 1, false};
}

std::pair<double, double> LuvColor::uv1960(const Illuminant& illuminant) const { return toXYZ(illuminant).uv1960(); }

std::optional<LuvColor> LuvColor::fromUVPrime(std::optional<double> up, std::optional<double> vp,
                                              const Illuminant& illuminant) {
  if (!up || !vp) return std::nullopt;
  // Y is 1 on the unscaled form, so against a white of Y = 100 the result has L = 100: only the
  // chromaticity comes from the arguments.
  const XYZColor xyz(9 * *up / (4 * *vp), 1, (3 - 0.75 * *up - 5 * *vp) / *vp, 1, false);
  return xyz.toLuv(illuminant);
}

std::string LuvColor::description() const {
  return "Luv Color L=" + formatShortest(L) + ", u=" + formatShortest(u) + ", v=" + formatShortest(v);
}

RGB_Color RGB_Color::fromBytes(uint8_t red, uint8_t green, uint8_t blue, uint8_t a) {
  return {red / 255.0, green / 255.0, blue / 255.0, a / 255.0};
}

std::optional<RGB_Color> RGB_Color::fromHex(std::optional<std::string_view> hex) {
  if (!hex) return std::nullopt;
  auto v = parseHexColorNumber(*hex);
  if (!v) return std::nullopt;
  // Takes the low 24 bits as red, green and blue: 0xFF8000 gives 1, 0.502 and 0.
  return RGB_Color{((*v >> 16) & 0xFF) / 255.0, ((*v >> 8) & 0xFF) / 255.0, (*v & 0xFF) / 255.0, 1.0};
}

std::optional<RGB_Color> RGB_Color::fromCGColor(const CGColor& color) {
  const auto& c = color.components;
  // The layout is judged by the number of components alone; the colour space is not consulted.
  // Counts of 0, 1 and 3 yield nullopt.
  if (c.size() >= 4) return RGB_Color{c[0], c[1], c[2], c[3]};
  // Grey colours carry white and alpha only.
  if (c.size() == 2) return RGB_Color{c[0], c[0], c[0], c[1]};
  return std::nullopt;
}

RGB_Color RGB_Color::fromHSV(double h, double s, double v) {
  if (s == 0) return {v, v, v, 1};
  // A hue of 360 would make sector 6, fall into the default branch and come out magenta instead of
  // red, so it is mapped to sector 0.
  const double hp = h >= 360 ? 0 : h / 60;
  // i picks one of six 60-degree sectors and f is the position inside it. Hue 210 with full
  // saturation and value gives 3.5, so i = 3, f = 0.5, and the result is (0, 0.5, 1).
  const double i = std::floor(hp), f = hp - i;
  const double p = v * (1 - s), q = v * (1 - f * s), t = v * (1 - (1 - f) * s);
  switch (static_cast<int>(i)) {
    case 0:
      return {v, t, p, 1};
    case 1:
      return {q, v, p, 1};
    case 2:
      return {p, v, t, 1};
    case 3:
      return {p, q, v, 1};
    case 4:
      return {t, p, v, 1};
    default:
      return {v, p, q, 1};
  }
}

RGB_Color RGB_Color::fromHSL(double h, double s, double l) {
  const auto hsv = ColorUtils::hslToHsv(h, s, l);
  return fromHSV(h, hsv[1], hsv[2]);
}

CGColor RGB_Color::cgColor() const { return CGColor::rgb(r, g, b, alpha, CGColorSpace::deviceRGB()); }

std::string RGB_Color::hexString() const { return "#" + hexChannel(r) + hexChannel(g) + hexChannel(b); }

std::string RGB_Color::description() const {
  return "RGBColor [" + hexString() + "] r=" + formatFixed(r, 3) + ", g=" + formatFixed(g, 3) +
         ", b=" + formatFixed(b, 3) + ", alpha=" + formatFixed(alpha, 3);
}

std::array<double, 3> RGB_Color::hsv() const {
  const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
  double delta = mx - mn;
  const double s = mx != 0 ? delta / mx : 0;
  // With equal channels the differences are 0 as well; a tiny divisor turns 0/0 into a hue of 0.
  if (s == 0) delta = 0.00001;
  double h;
  if (mx == r) {
    h = (g - b) / delta;
  } else if (mx == g) {
    h = (b - r) / delta + 2;
  } else if (mx == b) {
    h = (r - g) / delta + 4;
  } else {
    h = (g - b) / delta;
  }
  // h is in sixths of a turn and may be negative. Adding whole turns before fmod keeps the
  // fraction positive: (1, 0, 0.5) has h = -0.5 and yields 0.917, or 330 degrees. Multiply by 360
  // before passing it to fromHSV.
  return {std::fmod(h / 6 + 1000, 1), s, mx};
}

XYZColor RGB_Color::toXYZ() const {
  const double R = decodeChannel(r), G = decodeChannel(g), B = decodeChannel(b);
  return {0.4124564 * R + 0.3575761 * G + 0.1804375 * B, 0.2126729 * R + 0.7151522 * G + 0.072175 * B,
          0.0193339 * R + 0.119192 * G + 0.9503041 * B, alpha, false};
}

LABColor RGB_Color::toLAB() const { return toXYZ().toLAB(); }
LCHColor RGB_Color::toLCH() const { return toXYZ().toLAB().toLCH(); }

RGB_Color RGB_Color::interpolated(const RGB_Color& o, double t) const {
  return {r + (o.r - r) * t, g + (o.g - g) * t, b + (o.b - b) * t, alpha + (o.alpha - alpha) * t};
}

std::string RGB_Color::jsonText() const {
  return "{\"r\":" + formatShortest(r) + ",\"g\":" + formatShortest(g) + ",\"b\":" + formatShortest(b) +
         ",\"alpha\":" + formatShortest(alpha) + "}";
}

std::optional<RGB_Color> RGB_Color::fromJSON(std::string_view json) {
  // Exceptions are switched off, so malformed text comes back as a discarded value and is answered
  // with nullopt like a wrong shape.
  auto parsed = nlohmann::json::parse(json, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
  RGB_Color c;
  for (auto [key, slot] : {std::pair{"r", &c.r}, {"g", &c.g}, {"b", &c.b}, {"alpha", &c.alpha}}) {
    auto it = parsed.find(key);
    if (it == parsed.end() || !it->is_number()) return std::nullopt;
    *slot = it->get<double>();
  }
  return c;
}

const Illuminants Illuminants::D65_2deg{Illuminants::Case::D65_2deg};
const Illuminants Illuminants::D65_10deg{Illuminants::Case::D65_10deg};

std::string Illuminants::name() const {
  return case_ == Case::D65_2deg ? "CIE Standard Illuminant D65 - 2° observer"
                                 : "CIE Standard Illuminant D65 - 10° observer";
}

std::pair<double, double> Illuminants::chromaticity() const {
  return case_ == Case::D65_2deg ? std::pair{0.31271, 0.32902} : std::pair{0.31382, 0.331};
}

XYZColor Illuminants::whitePoint() const {
  return case_ == Case::D65_2deg ? XYZColor(95.047, 100.0, 108.883, 1, true)
                                 : XYZColor(94.811, 100.0, 107.304, 1, true);
}

std::array<double, 3> ColorUtils::hsvToHsl(double h, double s, double v) {
  const double d = v * (2 - s);
  return {h, s * v / (d <= 1 ? d : 2 - d), d / 2};
}

// Inverse of hsvToHsl, with hue untouched. Saturation 0.5 and lightness 0.25 give l2 = 0.5 and s2
// = 0.25, hence HSV saturation 0.667 and value 0.375.
std::array<double, 3> ColorUtils::hslToHsv(double h, double s, double l) {
  const double l2 = 2 * l;
  const double s2 = s * (l2 <= 1 ? l2 : 2 - l2);
  return {h, 2 * s2 / (l2 + s2), (l2 + s2) / 2};
}

}  // namespace tremoline::core
