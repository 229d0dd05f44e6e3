#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/imaging/color_spaces.h"

namespace tremoline::kit {

/// A white balance: correlated colour temperature in kelvin and tint (−3000 × Duv, so greenish
/// whites have a negative tint), with the XYZ white point and as-shot multipliers it came from.
struct CCT {
  using XYZColor = core::XYZColor;

  std::optional<XYZColor> xyz;
  std::optional<std::vector<float>> cam_mul_xyz;
  double _temperature = 0;
  double _tint = 0;

  CCT() = default;
  CCT(double temperature, double tint) : _temperature(temperature), _tint(tint) {}
  /// Tint from the signed distance to the Planckian locus (tint = offset × −3000).
  static CCT fromOffset(double temperature, double offset) { return CCT(temperature, offset * -3000.0); }

  double temperature() const { return _temperature; }
  double tint() const { return _tint; }
  double offset() const { return _tint / -3000.0; }
  double scaledTint() const { return _tint * -1.5; }
  /// CIE 1960 (u, v) of `xyz` ((0, 0) without one) and the offset.
  std::array<double, 3> uvOffset() const;
  /// "CCT: T=%.3fK t=%.3f".
  std::string description() const;
  std::string description(int precision) const;
  std::string scaledDescription(int precision) const;
  /// (R/G, 1, B/G) of `cam_mul_xyz` when it holds three values.
  std::optional<XYZColor> normalizedMultipliers() const;

  // ---- Raw files ----
  /// White balance of a raw file from its as-shot multipliers, or from the given (R, G, B) ones.
  static std::optional<CCT> fromRawFile(const std::string& path,
                                        const std::optional<std::array<float, 3>>& multipliers = std::nullopt);
  /// The same from the bytes already read from the regular file at `path` (named in messages).
  static std::optional<CCT> fromRawData(const std::vector<std::uint8_t>& bytes, const std::string& path);
  static std::optional<std::vector<float>> cameraMultipliersXYZ(const std::string& path);
  /// [G/R, 1, G/B] camera multipliers of a temperature and tint for the file's camera.
  static std::optional<std::vector<float>> multipliers(const std::string& path, double temperature, double tint);
  std::optional<std::vector<float>> multipliers(const std::string& path) const {
    return multipliers(path, _temperature, _tint);
  }
  /// (1/R, 1/G, 1/B) where (R, G, B) = camera matrix × illuminant.
  static std::optional<XYZColor> multipliers(const std::string& path, const std::optional<XYZColor>& illuminant);
  /// Camera matrix of a raw file (DNG colour matrix for DNGs), row by row.
  static std::optional<std::vector<float>> cameraMatrix(const std::string& path);

  // ---- Robertson's method ----
  static std::optional<CCT> fromXYZ(const std::optional<XYZColor>& xyz);
  static CCT fromXYZ(double x, double y, double z);
  static CCT fromUV(double u, double v);
  static CCT fromCameraMatrix(const std::array<std::array<float, 3>, 3>& matrix,
                              const std::array<float, 3>& multipliers);

  // ---- Polynomial method on the (u, v) angle ----
  static std::optional<CCT> polynomialCCT(const std::optional<XYZColor>& xyz);
  static CCT polynomialCCT(double x, double y, double z);
  static CCT polynomialCCT(double u, double v);

  /// Exponential approximation in (x, y); tint 0.
  static CCT exponentialCCT(double x, double y, double z);

  // ---- Chromaticity of a temperature ----
  /// CIE 1960 (u, v) at distance `offset` from the Planckian locus (positive towards green).
  static std::optional<std::pair<double, double>> planckianUV(double temperature, double offset);
  static std::optional<std::pair<double, double>> planckianUVPrime(double temperature, double offset);
  static std::optional<XYZColor> planckianXYZ(std::optional<double> temperature, std::optional<double> offset);
  static std::optional<XYZColor> planckianXYZFromTint(std::optional<double> temperature, std::optional<double> tint);
  /// (u, v) from the isotemperature table.
  static std::pair<double, double> isotemperatureUV(double temperature, double offset);

  /// Rows (nm, x̄, ȳ, z̄) at 1 nm of a standard observer by name; null when it is not held.
  static const std::vector<std::array<double, 4>>* observer(const std::string& name);
};

}  // namespace tremoline::kit
