#include <array>
#include <optional>

#include "kit/metadata/raw/cct.h"

namespace tremoline::kit {

// The offset-scale temperature of a white point given as X, Y, Z: its correlated colour
// temperature (kelvin − 5000) / 100; no value when no colour temperature results.
std::optional<double> xyzTemperatureOffset(const std::array<float, 3>& xyz) {
  CCT::XYZColor color;
  color._X = xyz[0];
  color._Y = xyz[1];
  color._Z = xyz[2];
  color._alpha = 1;
  color._scaled = false;
  auto cct = CCT::fromXYZ(std::optional<CCT::XYZColor>(color));
  if (!cct) return std::nullopt;
  return (cct->temperature() - 5000) / 100;
}

}  // namespace tremoline::kit
