// The slider curves of Luminar's temperature and tint, and their ends.

#include "kit/luminar/skylum_helper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tremoline::tests {
namespace {

using kit::SkylumHelper;

// Checks SkylumHelper's two slider curves, which run through a low, a middle and a high value at
// positions -100, 0 and 100. The first argument picks the direction: false goes from position to
// value, true goes back. Values outside the range, NaN and infinity must still give a position on
// the slider.
TEST(SkylumHelper, CurvesPassThroughTheirPointsBothWays) {
  // The curve is a + b * r^(position / 100). For 2000, 5000 and 25000 a is 1470.59, b 3529.41 and
  // r 6.667, so position 50 gives 1470.59 + 3529.41 * 2.582 = 10583.49.
  const std::vector<std::pair<double, double>> exponential{
      {-100, 2000}, {-50, 2837.5235}, {0, 5000}, {50, 10583.4902}, {100, 25000}};
  for (const auto& [position, value] : exponential) {
    EXPECT_NEAR(SkylumHelper::exponentialMapping(false, position, 2000, 25000, 5000), value, 1e-4);
    EXPECT_NEAR(SkylumHelper::exponentialMapping(true, value, 2000, 25000, 5000), position, 1e-4);
  }
  // Two straight pieces meet at the middle: -50 lies halfway from -100 to 20, which is -40.
  const std::vector<std::pair<double, double>> linear{{-100, -100}, {-50, -40}, {0, 20}, {50, 60}, {100, 100}};
  for (const auto& [position, value] : linear) {
    EXPECT_NEAR(SkylumHelper::linearMapping(false, position, -100, 100, 20), value, 1e-9);
    EXPECT_NEAR(SkylumHelper::linearMapping(true, value, -100, 100, 20), position, 1e-9);
  }
}

TEST(SkylumHelper, ValuesBeyondTheEndsGiveTheEndsNeverNaNOrInfinity) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // 1000 and -5 lie under the curve's floor of 1470.59, where the inverse would need the logarithm
  // of a negative number.
  for (const double kelvin : {1000.0, 1999.0, 30000.0, 1e9, -5.0, nan, inf}) {
    const double position = SkylumHelper::exponentialMapping(true, kelvin, 2000, 25000, 5000);
    EXPECT_TRUE(std::isfinite(position)) << kelvin;
    EXPECT_GE(position, -100);
    EXPECT_LE(position, 100);
  }
  EXPECT_NEAR(SkylumHelper::exponentialMapping(true, 1500, 2000, 25000, 5000), -100, 1e-9);
  EXPECT_NEAR(SkylumHelper::exponentialMapping(true, 40000, 2000, 25000, 5000), 100, 1e-9);
  // Tints at the ends of their range: the ends of the slider.
  EXPECT_NEAR(SkylumHelper::linearMapping(true, 100, -100, 100, 0.5), 100, 1e-9);
  EXPECT_NEAR(SkylumHelper::linearMapping(true, -100, -100, 100, 0.5), -100, 1e-9);
  EXPECT_NEAR(SkylumHelper::linearMapping(true, 150, -100, 100, 0.5), 100, 1e-9);
  // A curve that cannot be drawn gives its middle (or position 0), not NaN.
  EXPECT_EQ(SkylumHelper::exponentialMapping(false, 50, 0, 100, 50), 50);
  // 0, 50 and 100 are evenly spaced, so the curve's offset would be a division by 2 * 50 - 0 - 100
  // = 0.
  EXPECT_EQ(SkylumHelper::exponentialMapping(true, 70, 0, 100, 50), 0);
  EXPECT_EQ(SkylumHelper::linearMapping(false, 50, -100, 100, 100), 100);
}

}  // namespace
}  // namespace tremoline::tests
