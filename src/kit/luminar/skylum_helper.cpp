#include "kit/luminar/skylum_helper.h"

#include <algorithm>
#include <cmath>

namespace tremoline::kit {

double SkylumHelper::exponentialMapping(bool inverse, double value, double a, double b, double m) {
  const bool drawable = std::isfinite(a) && std::isfinite(b) && std::isfinite(m) && a < m && m < b && a + b != 2 * m;
  if (!std::isfinite(value) || !drawable) return inverse ? 0.0 : (std::isfinite(m) ? m : 0.0);
  const double r = (b - m) / (m - a);
  if (!inverse) {
    const double s = std::clamp(value, -100.0, 100.0);
    const double k = (b - m) * (m - a) / (a + b - 2 * m);
    return std::clamp(k * (std::pow(r, s / 100) - 1) + m, a, b);
  }
  // A temperature beyond the slider's ends (2,000 K and 25,000 K for white balance) sits at an end.
  const double v = std::clamp(value, a, b);
  const double position = 100 * std::log((a + b - 2 * m) * (v - m) / ((b - m) * (m - a)) + 1) / std::log(r);
  return std::isfinite(position) ? std::clamp(position, -100.0, 100.0) : (v < m ? -100.0 : 100.0);
}

double SkylumHelper::linearMapping(bool inverse, double value, double p, double q, double r) {
  const bool drawable = std::isfinite(p) && std::isfinite(q) && std::isfinite(r) && p < 0 && 0 < q && p < r && r < q;
  if (!std::isfinite(value) || !drawable) return inverse ? 0.0 : (std::isfinite(r) ? r : 0.0);
  if (!inverse) {
    const double s = std::clamp(value, p, q);
    return s < 0 ? (r - p) * (s - p) / (0 - p) + p : r + (q - r) * s / q;
  }
  // A tint at ±100 is the end of the slider, not a division by a vanished range.
  const double v = std::clamp(value, p, q);
  return v < r ? (0 - p) * (v - p) / (r - p) + p : (v - r) * q / (q - r);
}

}  // namespace tremoline::kit
