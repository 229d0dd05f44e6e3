/*
 * Checks the conversions between colour temperature with tint and chromaticity, in both directions
 * and through more than one method. Most cases start from a point that the class computes on or
 * near the Planckian locus, turn it back into a temperature, and compare the two within a
 * tolerance. The rest cover the observer tables, the camera matrix path, the printed texts, and
 * what comes back for input that has no answer.
 */
#include "kit/metadata/raw/cct.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tremoline::kit {
namespace {

TEST(CCTObserver, PublishedRows) {
  const auto* rows = CCT::observer("CIE 1931 2 Degree Standard Observer");
  ASSERT_NE(rows, nullptr);
  // The table runs from 360 to 830 nm in steps of 1 nm, so 830 - 360 + 1 = 471 rows, and row 200
  // is 560 nm.
  ASSERT_EQ(rows->size(), 471U);
  EXPECT_EQ((*rows)[0][0], 360);
  EXPECT_DOUBLE_EQ((*rows)[0][1], 0.0001299);
  EXPECT_DOUBLE_EQ((*rows)[0][2], 0.000003917);
  EXPECT_DOUBLE_EQ((*rows)[0][3], 0.0006061);
  EXPECT_DOUBLE_EQ((*rows)[200][1], 0.5945);
  EXPECT_DOUBLE_EQ((*rows)[200][2], 0.995);
  EXPECT_DOUBLE_EQ((*rows)[200][3], 0.0039);
  EXPECT_EQ(rows->back()[0], 830);
  const auto* wide = CCT::observer("CIE 1964 10 Degree Standard Observer");
  ASSERT_NE(wide, nullptr);
  ASSERT_EQ(wide->size(), 471U);
  EXPECT_DOUBLE_EQ((*wide)[0][1], 0.0000001222);
  EXPECT_DOUBLE_EQ((*wide)[0][2], 0.000000013398);
  EXPECT_DOUBLE_EQ((*wide)[0][3], 0.000000535027);
  EXPECT_EQ((*wide)[200][0], 560);
  EXPECT_DOUBLE_EQ((*wide)[200][1], 0.705224);
  EXPECT_DOUBLE_EQ((*wide)[200][2], 0.99734);
  EXPECT_DOUBLE_EQ((*wide)[200][3], 0.0);
  // Between the published 5 nm rows the table is interpolated: 562 nm lies 2/5 of the way to 565.
  EXPECT_NEAR((*wide)[202][2], 0.99734 + (0.98238 - 0.99734) * 0.4, 1e-12);
  EXPECT_EQ(CCT::observer("no such observer"), nullptr);
}

TEST(CCTMethods, LocusPointsAgreeBetweenMethods) {
  // Robertson interpolates linearly between isotherms, so between table rows it can stray a few
  // kelvin from the polynomial fit; at the common reference temperatures they agree within 2 K.
  for (double kelvin : {2856.0, 3000.0, 4000.0, 5000.0, 6500.0, 8000.0, 10000.0}) {
    auto uv = CCT::planckianUV(kelvin, 0);
    // An empty result would make the dereferences below undefined, so the test stops here instead
    // of going on.
    ASSERT_TRUE(uv) << kelvin;
    CCT robertson = CCT::fromUV(uv->first, uv->second);
    CCT polynomial = CCT::polynomialCCT(uv->first, uv->second);
    EXPECT_NEAR(robertson.temperature(), kelvin, 2.0) << kelvin;
    EXPECT_NEAR(polynomial.temperature(), kelvin, 3.0) << kelvin;
    EXPECT_NEAR(robertson.temperature(), polynomial.temperature(), 2.0) << kelvin;
    EXPECT_NEAR(robertson.tint(), 0, 1.0) << kelvin;
    EXPECT_NEAR(polynomial.tint(), 0, 1.0) << kelvin;
  }
  // The 97 K step samples the range at uneven temperatures up to 9937 K, many of them between
  // table rows, hence the wider 5 K tolerance.
  for (double kelvin = 2856; kelvin <= 10000; kelvin += 97) {
    auto uv = *CCT::planckianUV(kelvin, 0);
    EXPECT_NEAR(CCT::fromUV(uv.first, uv.second).temperature(), CCT::polynomialCCT(uv.first, uv.second).temperature(),
                5.0)
        << kelvin;
  }
}

TEST(CCTMethods, TemperatureAndTintRoundTrip) {
  struct Case {
    double kelvin, tint;
  };
  for (auto [kelvin, tint] : std::vector<Case>{{5000, 15}, {3200, -20}, {7500, 40}, {6500, 0}}) {
    // The offset from the locus is the tint divided by -3000: a tint of 15 becomes -0.005, and
    // fromOffset turns 0.005 back into -15.
    auto uv = CCT::planckianUV(kelvin, tint / -3000.0);
    ASSERT_TRUE(uv);
    CCT back = CCT::fromUV(uv->first, uv->second);
    // The tolerance grows with the temperature: 25 K at 5000 K, 37.5 K at 7500 K.
    EXPECT_NEAR(back.temperature(), kelvin, 0.005 * kelvin) << kelvin;
    EXPECT_NEAR(back.tint(), tint, 1.0) << kelvin;
    auto xyz = CCT::planckianXYZFromTint(kelvin, tint);
    ASSERT_TRUE(xyz);
    EXPECT_DOUBLE_EQ(xyz->_Y, 1.0);
    CCT fromXYZ = CCT::fromXYZ(xyz->_X, xyz->_Y, xyz->_Z);
    EXPECT_NEAR(fromXYZ.temperature(), back.temperature(), 0.5);
  }
}

TEST(CCTMethods, TintSignAndLimits) {
  auto locus = *CCT::planckianUV(5000, 0);
  // Above the locus (towards green) is a negative tint, below (magenta) a positive one.
  EXPECT_LT(CCT::fromUV(locus.first, locus.second + 0.005).tint(), 0);
  EXPECT_GT(CCT::fromUV(locus.first, locus.second - 0.005).tint(), 0);
  EXPECT_LT(CCT::polynomialCCT(locus.first, locus.second + 0.005).tint(), 0);
  // Points beyond the ends of the range are held at its limits: 100000 K here, and 1e6 / 600,
  // about 1667 K, for the next point.
  EXPECT_DOUBLE_EQ(CCT::fromUV(0.15, 0.20).temperature(), 100000.0);
  EXPECT_NEAR(CCT::fromUV(0.40, 0.37).temperature(), 1e6 / 600, 1e-9);

  // All zeros have no chromaticity to compute; the result is a daylight value near 6503 K, not
  // NaN.
  CCT d65 = CCT::fromXYZ(0, 0, 0);
  EXPECT_NEAR(d65.temperature(), 6503, 2);
  EXPECT_NEAR(d65.tint(), -9.8, 0.3);
  EXPECT_FALSE(CCT::fromXYZ(std::optional<CCT::XYZColor>()));
  EXPECT_NEAR(CCT::exponentialCCT(0.95047, 1.0, 1.08883).temperature(), 6504, 5);
  EXPECT_FALSE(CCT::planckianXYZ(std::nullopt, 0.0));
}

TEST(CCTMethods, IsotemperatureTableMatchesLocus) {
  for (double kelvin : {3000.0, 5000.0, 9000.0}) {
    auto table = CCT::isotemperatureUV(kelvin, 0);
    auto locus = *CCT::planckianUV(kelvin, 0);
    EXPECT_NEAR(table.first, locus.first, 5e-4) << kelvin;
    EXPECT_NEAR(table.second, locus.second, 5e-4) << kelvin;
  }
  // The offset has the opposite sign to tint: a positive one lifts v above the locus, towards
  // green.
  auto green = CCT::isotemperatureUV(5000, 0.01);
  auto onLocus = CCT::isotemperatureUV(5000, 0);
  EXPECT_GT(green.second, onLocus.second);
}

TEST(CCTMethods, CameraMatrix) {
  // An identity camera matrix turns the neutral straight into XYZ.
  std::array<std::array<float, 3>, 3> identity{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  auto d65 = *CCT::planckianXYZ(6500.0, 0.0);
  // Multipliers are the reciprocal of the neutral's response, so these stand for a camera whose
  // neutral is the 6500 K white itself.
  std::array<float, 3> multipliers{static_cast<float>(1 / d65._X), 1.0F, static_cast<float>(1 / d65._Z)};
  CCT cct = CCT::fromCameraMatrix(identity, multipliers);
  EXPECT_NEAR(cct.temperature(), 6500, 10);
  ASSERT_TRUE(cct.xyz);
  // Two equal rows make the determinant zero, so the matrix has no inverse. The fallback is 5500 K
  // with no tint, and the empty xyz tells it from a computed result.
  std::array<std::array<float, 3>, 3> singular{{{1, 1, 1}, {1, 1, 1}, {0, 0, 1}}};
  CCT fallback = CCT::fromCameraMatrix(singular, {1, 1, 1});
  EXPECT_EQ(fallback.temperature(), 5500);
  EXPECT_EQ(fallback.tint(), 0);
  EXPECT_FALSE(fallback.xyz);
}

TEST(CCTValues, TextsAndDerivedValues) {
  CCT cct(5000.12345, 15.5);
  EXPECT_EQ(cct.description(), "CCT: T=5000.123K t=15.500");
  EXPECT_EQ(cct.description(1), "CCT: T=5000.1K t=15.5");
  // The scaled text shows the tint with its sign turned and on another scale: 15.5 prints as -23.
  EXPECT_EQ(cct.scaledDescription(0), "CCT: T=5000K t=-23");
  EXPECT_DOUBLE_EQ(CCT::fromOffset(5000, 0.005).tint(), -15);
  EXPECT_DOUBLE_EQ(cct.offset(), 15.5 / -3000);
  cct.cam_mul_xyz = std::vector<float>{2.0F, 1.0F, 1.5F};
  auto normalized = cct.normalizedMultipliers();
  ASSERT_TRUE(normalized);
  EXPECT_DOUBLE_EQ(normalized->_Z, 1.5);
  // Three multipliers are needed; with two there is no result.
  cct.cam_mul_xyz = std::vector<float>{2.0F, 1.0F};
  EXPECT_FALSE(cct.normalizedMultipliers());
  // A file that cannot be opened gives an empty result, not an exception.
  EXPECT_FALSE(CCT::fromRawFile("/nonexistent/file.dng"));
  EXPECT_FALSE(CCT::multipliers("/nonexistent/file.dng", 5000, 0));
}

}  // namespace
}  // namespace tremoline::kit
