/*
 * Declares plain value types for colours in several spaces, each able to convert itself into
 * others, and the illuminants that L*u*v* conversions need as their white. Conversions return new
 * values and leave the source alone. Factories whose input may be absent or malformed return an
 * optional. The scale flag on XYZ values and on illuminant whites is the one piece of context a
 * caller has to keep track of.
 */
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/imaging/cg_image.h"

namespace tremoline::core {

// The types convert into one another, so their names are needed before the definitions; an
// incomplete return type is enough for a member declaration.
struct LABColor;
struct LCHColor;
struct LuvColor;
struct RGB_Color;
class Illuminant;

/// A colour in CIE XYZ; `scaled` false means white Y = 1, true means white Y = 100.
struct XYZColor {
  // Raw numbers whose meaning depends on the flag below. Alpha stays as it is when the scale
  // changes.
  double _X = 0, _Y = 0, _Z = 0, _alpha = 1;
  bool _scaled = false;

  XYZColor() = default;
  XYZColor(double X, double Y, double Z, double alpha = 1, bool scaled = false)
      : _X(X), _Y(Y), _Z(Z), _alpha(alpha), _scaled(scaled) {}
  static XYZColor fromComponents(float X, float Y, float Z);
  static XYZColor reciprocalOf(float X, float Y, float Z);
  /// Exactly three elements, else nullopt.
  static std::optional<XYZColor> fromArray(const std::vector<float>& array);
  /// From a CIE 1960 (u, v) pair with Y = 1.
  static std::optional<XYZColor> fromUV(std::optional<double> u, std::optional<double> v);
  /// From a CIE 1976 (u', v') pair with Y = 1.
  static std::optional<XYZColor> fromUVPrime(std::optional<double> uPrime, std::optional<double> vPrime);

  double X() const { return _X; }
  double Y() const { return _Y; }
  double Z() const { return _Z; }
  double alpha() const { return _alpha; }
  // Returned as stored, on either scale; call toScaled or toUnscaled first when the scale matters.
  std::array<double, 3> components() const { return {_X, _Y, _Z}; }
  std::array<float, 3> floatComponents() const;
  XYZColor toScaled() const;
  XYZColor toUnscaled() const;
  XYZColor normalizedToY() const;
  std::array<float, 3> normalizedFloatComponents() const;
  std::pair<double, double> xy() const;
  std::pair<double, double> uvPrime() const;
  std::pair<double, double> uv1960() const;
  // Returns x and y followed by a constant 1.
  static std::array<double, 3> xyFromUVPrime(double uPrime, double vPrime);
  bool isBlack() const;
  // The difference must be strictly below the tolerance in each component, so a tolerance of 0
  // never matches, not even for identical colours.
  bool isClose(const XYZColor& other, double tolerance) const;
  bool operator==(const XYZColor& other) const;

  RGB_Color toRGB() const;
  LABColor toLAB() const;
  LCHColor toLCH() const;
  LuvColor toLuv(const Illuminant& illuminant) const;

  std::string description() const;
  std::string description(int precision) const;
  std::string fixedDescription() const;
};

/// CIE L*a*b* (D65 2° white).
struct LABColor {
  double l = 0, a = 0, b = 0, alpha = 1;
  XYZColor toXYZ() const;
  LCHColor toLCH() const;
  RGB_Color toRGB() const;
  // The fraction isn't limited to 0-1; values beyond extrapolate. Alpha is interpolated along with
  // the rest.
  LABColor interpolated(const LABColor& to, double fraction) const;
  bool operator==(const LABColor&) const = default;
};

/// Cylindrical L*a*b*: hue in degrees.
struct LCHColor {
  double l = 0, c = 0, h = 0, alpha = 1;
  LABColor toLAB() const;
  XYZColor toXYZ() const;
  RGB_Color toRGB() const;
  // Hue travels along the shorter arc, unlike the other components, which are blended linearly.
  LCHColor interpolated(const LCHColor& to, double fraction) const;
  bool operator==(const LCHColor&) const = default;
};

/// CIE L*u*v*.
struct LuvColor {
  // There is no alpha here, so a trip from XYZ through this type and back returns alpha 1.
  double L = 0, u = 0, v = 0;
  XYZColor toXYZ(const Illuminant& illuminant) const;
  std::pair<double, double> uv1960(const Illuminant& illuminant) const;
  static std::optional<LuvColor> fromUVPrime(std::optional<double> uPrime, std::optional<double> vPrime,
                                             const Illuminant& illuminant);
  std::string description() const;
  bool operator==(const LuvColor&) const = default;
};

/// sRGB, gamma-encoded, nominally 0-1.
struct RGB_Color {
  // Nothing enforces the range: conversions and interpolation may leave values outside it.
  double r = 0, g = 0, b = 0, alpha = 1;

  // Each byte is divided by 255, so 255 becomes exactly 1.
  static RGB_Color fromBytes(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha = 255);
  /// "#" followed by hexadecimal digits; alpha is always 1.
  static std::optional<RGB_Color> fromHex(std::optional<std::string_view> hex);
  static std::optional<RGB_Color> fromCGColor(const CGColor& color);
  /// Hue in degrees.
  static RGB_Color fromHSV(double hue, double saturation, double value);
  static RGB_Color fromHSL(double hue, double saturation, double lightness);

  CGColor cgColor() const;
  // Holds red, green and blue; alpha is left out, so fromHex can't restore it.
  std::string hexString() const;
  std::string description() const;
  /// Hue as a fraction of a turn, saturation, value.
  std::array<double, 3> hsv() const;
  XYZColor toXYZ() const;
  LABColor toLAB() const;
  LCHColor toLCH() const;
  RGB_Color interpolated(const RGB_Color& to, double fraction) const;
  // Exact comparison of all four doubles. Colours that went through a conversion may differ in the
  // last digits.
  bool operator==(const RGB_Color&) const = default;

  /// {"r":..,"g":..,"b":..,"alpha":..}; decoding needs all four numbers.
  std::string jsonText() const;
  static std::optional<RGB_Color> fromJSON(std::string_view json);
};

/// A reference illuminant.
class Illuminant {
 public:
  // Virtual, so that an illuminant can be destroyed through a pointer to this base.
  virtual ~Illuminant() = default;
  virtual std::string name() const = 0;
  virtual std::pair<double, double> chromaticity() const = 0;
  // May be on either scale, but the flag in the result must tell which: the L*u*v* conversions
  // rely on it to bring the white to Y = 100.
  virtual XYZColor whitePoint() const = 0;
};

/// The standard illuminants.
class Illuminants final : public Illuminant {
 public:
  enum class Case { D65_2deg, D65_10deg };
  static const Illuminants D65_2deg;
  static const Illuminants D65_10deg;
  // Explicit, so a bare Case doesn't silently turn into an illuminant. The case is the whole
  // state, and equality compares nothing else.
  explicit constexpr Illuminants(Case c) : case_(c) {}
  Case value() const { return case_; }
  std::string name() const override;
  std::pair<double, double> chromaticity() const override;
  XYZColor whitePoint() const override;
  bool operator==(const Illuminants& o) const { return case_ == o.case_; }

 private:
  Case case_;
};

/// HSV and HSL conversions (hue passed through).
struct ColorUtils {
  static std::array<double, 3> hsvToHsl(double h, double s, double v);
  static std::array<double, 3> hslToHsv(double h, double s, double l);
};

}  // namespace tremoline::core
