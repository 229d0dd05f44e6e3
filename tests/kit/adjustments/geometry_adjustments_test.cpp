/*
 * Checks the arithmetic behind crops, straightening, flips and orientations. applyCropEdges turns
 * four edges, given as fractions or as pixels, into a rounded origin that counts from the bottom
 * and a size, with or without a turn. Straightening is checked through its bounding and cropping
 * rectangles. Orientations and flips are compared as 2 by 2 matrices, so the expected results
 * follow from composing the two steps and not from a list.
 */
#include "kit/adjustments/geometry_adjustments.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>

namespace tremoline::kit {
namespace {

using core::CGPoint;
using core::CGRect;
using core::CGSize;

TEST(CropAdjustment, CropEdgesWithoutAngle) {
  struct Case {
    const char* what;
    bool normalized, flipVertical;
    CGSize image, kept;
    double left, top, right, bottom;
    CGPoint origin;
    CGSize size;
  };
  // In the first case the left edge is 0.1 × 6000 = 600 and the origin's y is (1 − 0.7) × 4000 =
  // 1200, because the flip makes it count from the bottom. The size is 0.8 × 6000 by 0.5 × 4000. A
  // given size replaces that one but leaves the origin alone. In the last case 2.5 becomes 3 and
  // 1.5 becomes 2.
  const std::vector<Case> cases = {
      {"normalized, flipped, size from edges",
       true,
       true,
       {6000, 4000},
       {0, 0},
       0.1,
       0.2,
       0.9,
       0.7,
       {600, 1200},
       {4800, 2000}},
      {"normalized, flipped, size given",
       true,
       true,
       {6000, 4000},
       {5000, 1000},
       0.1,
       0.2,
       0.9,
       0.7,
       {600, 1200},
       {5000, 1000}},
      {"pixels, not flipped", false, false, {400, 300}, {0, 0}, 10, 250, 210, 50, {10, 50}, {200, 200}},
      {"halves round away from zero", true, false, {5, 5}, {1, 1}, 0.5, 0, 0, 0.3, {3, 2}, {1, 1}},
  };
  for (const auto& c : cases) {
    CropAdjustment crop;
    crop.applyCropEdges(std::nullopt, false, c.normalized, c.flipVertical, c.image, c.kept, c.left, c.top, c.right,
                        c.bottom);
    EXPECT_EQ(crop.origin, c.origin) << c.what;
    EXPECT_EQ(crop.newSize, c.size) << c.what;
    EXPECT_EQ(crop.originalSize, c.image) << c.what;
    EXPECT_TRUE(crop.isEnabled) << c.what;
  }
}

TEST(CropAdjustment, CropEdgesWithAngle) {
  // Angle 0: no turn and no shift.
  CropAdjustment crop;
  crop.applyCropEdges(0.0, false, true, false, {6000, 4000}, {3000, 1000}, 0.1, 0.5, 0.6, 0.75);
  // Once an angle is given, even 0, the origin is found from the top edge and the kept height: 0.5
  // × 4000 − 1000 = 1000. The bottom edge at 0.75 plays no part.
  EXPECT_EQ(crop.origin, (CGPoint{600, 1000}));
  EXPECT_EQ(crop.newSize, (CGSize{3000, 1000}));
  EXPECT_TRUE(crop.isEnabled);

  // A positive angle: turn the lower-left corner back, then shift up by round(W sin θ).
  const double theta = 5 * std::numbers::pi / 180;
  CropAdjustment turned;
  turned.applyCropEdges(theta, false, false, false, {1000, 800}, {500, 300}, 200, 600, 700, 300);
  // The lower-left corner is found by going down the tilted side from the upper-left one at (200,
  // 600), by the kept height of 300. That gives about (226.1, 301.1); turned back it is (251.5,
  // 280.3), and with the shift of 87 the rounded origin is (252, 367).
  const double px = 200 + 300 * std::sin(theta), py = 600 - 300 * std::cos(theta);
  const double qx = px * std::cos(theta) + py * std::sin(theta);
  const double qy = -px * std::sin(theta) + py * std::cos(theta) + std::round(1000 * std::sin(theta));
  EXPECT_EQ(turned.origin, (CGPoint{std::round(qx), std::round(qy)}));
  // A negative angle shifts right by round(−H sin θ).
  CropAdjustment negative;
  negative.applyCropEdges(-theta, false, false, false, {1000, 800}, {500, 300}, 200, 600, 700, 300);
  // Written with the positive theta: sin(−θ) is −sin θ, so the signs differ from the formula above
  // and the shift becomes +round(800 sin θ), which is 70.
  const double nx = (200 - 300 * std::sin(theta)) * std::cos(theta) - (600 - 300 * std::cos(theta)) * std::sin(theta) +
                    std::round(800 * std::sin(theta));
  EXPECT_EQ(negative.origin.x, std::round(nx));

  // Skipped when rotated: only the sizes change.
  CropAdjustment skipped;
  // A recognisable origin, to prove that the skipped call leaves it alone.
  skipped.origin = {7, 8};
  skipped.applyCropEdges(theta, true, true, false, {6000, 4000}, {0, 100}, 0.1, 0.2, 0.9, 0.7);
  EXPECT_EQ(skipped.origin, (CGPoint{7, 8}));
  EXPECT_FALSE(skipped.isEnabled);
  // The zero width is stored as given; it is not worked out from the edges as in the first case
  // without an angle.
  EXPECT_EQ(skipped.newSize, (CGSize{0, 100}));
  EXPECT_EQ(skipped.originalSize, (CGSize{6000, 4000}));
}

TEST(CropAdjustment, ZeroImageSizeGivesFiniteValues) {
  // Runs the calculation both with and without an angle, since each finds the origin in its own
  // way.
  for (std::optional<double> angle : {std::optional<double>(), std::optional<double>(0.1)}) {
    CropAdjustment crop;
    crop.applyCropEdges(angle, false, false, true, {0, 0}, {0, 0}, 10, 20, 30, 40);
    EXPECT_TRUE(std::isfinite(crop.origin.x) && std::isfinite(crop.origin.y)) << crop.description();
    EXPECT_TRUE(std::isfinite(crop.newSize.width) && std::isfinite(crop.newSize.height)) << crop.description();
    EXPECT_FALSE(crop.hasValues());
  }
}

TEST(CropAdjustment, ValuesAndTolerantEquality) {
  CropAdjustment crop{};
  crop.originalSize = {4000, 3000};
  crop.newSize = {4000, 3000};
  EXPECT_FALSE(crop.hasValues()) << "uncropped";
  crop.newSize = {2000, 1500};
  EXPECT_TRUE(crop.hasValues());
  // With this flag set the crop does not count as an edit, although its size still differs from
  // the original.
  crop.isSyntheticFromRotation = true;
  EXPECT_FALSE(crop.hasValues());
  crop.isSyntheticFromRotation = false;
  crop.newSize = {0, 0};
  EXPECT_FALSE(crop.hasValues());

  crop.newSize = {2000, 1500};
  crop.origin = {100, 200};
  // The tolerance is inclusive and applies to the crop rectangle only: an offset of exactly 0.5
  // passes and 0.51 fails. The original size gets no such margin, so a difference of 0.001 is
  // enough to fail.
  EXPECT_TRUE(crop.isEqual(CGSize{4000, 3000}, CGRect(100.5, 200, 2000, 1500), 0.5));
  EXPECT_FALSE(crop.isEqual(CGSize{4000, 3000}, CGRect(100.51, 200, 2000, 1500), 0.5));
  EXPECT_FALSE(crop.isEqual(CGSize{4000.001, 3000}, CGRect(100, 200, 2000, 1500), 0.5));
  EXPECT_FALSE(crop.isEqual(std::nullopt, CGRect(100, 200, 2000, 1500), 0.5));
  EXPECT_FALSE(crop.isEqual(CGSize{4000, 3000}, CGRect(NAN, 200, 2000, 1500), 0.5));
  EXPECT_EQ(crop.cropRect(), CGRect(100, 200, 2000, 1500));
  EXPECT_EQ(
      crop.description(),
      "Crop [\u2194\uFE0E:4000.0 \u2195\uFE0E:3000.0] -> [x:100.0 y:200.0 \u2194\uFE0E:2000.0 \u2195\uFE0E:1500.0]");
}

TEST(StraightenAndFlip, ValuesAndDescriptions) {
  StraightenAdjustment straighten{};
  // Negative zero equals zero, so it is no rotation; the NaN further down equals nothing and
  // therefore counts as one.
  straighten.rotation = -0.0;
  EXPECT_FALSE(straighten.hasValues());
  straighten.rotation = 3;
  EXPECT_TRUE(straighten.hasValues());
  // hasValues() ignores the enabled flag, while effectiveRotation() obeys it.
  EXPECT_FALSE(straighten.effectiveRotation()) << "disabled";
  straighten.isEnabled = true;
  EXPECT_EQ(straighten.effectiveRotation(), 3);
  straighten.rotation = 1.5;
  EXPECT_EQ(straighten.description(), "Straighten [\u2221:1.5]");
  straighten.rotation = NAN;
  EXPECT_TRUE(straighten.hasValues());

  // This rotation is in degrees, unlike the radians passed to applyCropEdges. A quarter turn swaps
  // 400 by 200 into 200 by 400, and the sides are compared with a margin because the cosine of 90
  // degrees is not exactly zero in floating point.
  straighten.rotation = 90;
  auto bounds = straighten.rotatedBoundingRect(CGRect(0, 0, 400, 200));
  EXPECT_NEAR(bounds.size.width, 200, 1e-9);
  EXPECT_NEAR(bounds.size.height, 400, 1e-9);
  EXPECT_NEAR(bounds.origin.x, 0, 1e-9);
  straighten.rotation = 0;
  auto crop = straighten.autoCropRect(CGRect(0, 0, 400, 200));
  EXPECT_NEAR(crop.size.width, 400, 1e-9);
  EXPECT_NEAR(crop.size.height, 200, 1e-9);

  EXPECT_FALSE(flipTypeFromRawValue(4));
  EXPECT_FALSE(flipTypeFromRawValue(-1));
  FlipAdjustment flip{};
  EXPECT_FALSE(flip.hasValues());
  flip.type = FlipType::FlipBoth;
  EXPECT_TRUE(flip.isFlipped());
  EXPECT_EQ(flip.description(), "Both");
  EXPECT_EQ(description(FlipType::noFlip), "None");
}

// Each orientation as what it does to a picture's pixel (x to the right, y down), as EXIF defines
// it: 2 mirrors, 3 turns half round, 4 flips upside down, 5 transposes (mirror, then 270 degrees
// clockwise), 6 turns 90 degrees clockwise, 7 transverses (mirror, then 90), 8 turns 270.
using Matrix = std::array<int, 4>;  // {a, b, c, d}: (x, y) -> (a x + b y, c x + d y)

Matrix matrixOf(EXIF::EXIFOrientation orientation) {
  switch (orientation) {
    case EXIF::EXIFOrientation::TopLeft:
      return {1, 0, 0, 1};
    case EXIF::EXIFOrientation::TopRight:
      return {-1, 0, 0, 1};
    case EXIF::EXIFOrientation::BottomRight:
      return {-1, 0, 0, -1};
    case EXIF::EXIFOrientation::BottomLeft:
      return {1, 0, 0, -1};
    case EXIF::EXIFOrientation::LeftTop:
      return {0, 1, 1, 0};
    case EXIF::EXIFOrientation::RightTop:
      // The pixel (1, 0) on the right goes to (0, 1) below, which is a clockwise turn because y
      // grows downwards.
      return {0, -1, 1, 0};
    case EXIF::EXIFOrientation::RightBottom:
      return {0, -1, -1, 0};
    case EXIF::EXIFOrientation::LeftBottom:
      return {0, 1, -1, 0};
  }
  return {};
}

Matrix product(const Matrix& m, const Matrix& n) {  // n first, then m
  // The order matters: a horizontal flip followed by a quarter turn gives {0, -1, -1, 0},
  // RightBottom, while the turn followed by the flip gives {0, 1, 1, 0}, LeftTop.
  return {m[0] * n[0] + m[1] * n[2], m[0] * n[1] + m[1] * n[3], m[2] * n[0] + m[3] * n[2], m[2] * n[1] + m[3] * n[3]};
}

Matrix matrixOf(FlipType flip) {
  switch (flip) {
    case FlipType::noFlip:
      return {1, 0, 0, 1};
    case FlipType::FlipHorizontal:
      return {-1, 0, 0, 1};
    case FlipType::FlipVertical:
      return {1, 0, 0, -1};
    case FlipType::FlipBoth:
      return {-1, 0, 0, -1};
  }
  return {};
}

// A flip of the picture before its turn, as the Lightroom and Photos writers read a version's flip
// and turn: EXIF's own reading of 5 and 7, checked against the geometry rather than a table.
TEST(StraightenAndFlip, OrientationsFollowTheirGeometry) {
  using O = EXIF::EXIFOrientation;
  const std::array all{O::TopLeft, O::TopRight, O::BottomRight, O::BottomLeft,
                       O::LeftTop, O::RightTop, O::RightBottom, O::LeftBottom};
  const std::array flips{FlipType::noFlip, FlipType::FlipHorizontal, FlipType::FlipVertical, FlipType::FlipBoth};
  for (const auto orientation : all)
    for (const auto flip : flips) {
      const auto result = flipped(orientation, flip);
      EXPECT_EQ(matrixOf(result), product(matrixOf(orientation), matrixOf(flip)))
          << static_cast<int>(orientation) << " flipped " << description(flip) << " gives " << static_cast<int>(result);
      EXPECT_EQ(flipped(result, flip), orientation) << "a flip undoes itself";
    }
  const Matrix quarter = matrixOf(O::RightTop);
  for (int turns = 0; turns < 4; ++turns)
    for (const auto flip : flips) {
      Matrix turn = {1, 0, 0, 1};
      // Half and three-quarter turns are built by repeating the quarter turn, so they are derived
      // and not listed.
      for (int i = 0; i < turns; ++i) turn = product(quarter, turn);
      EXPECT_EQ(matrixOf(orientationOf(turns * 90, flip)), product(turn, matrixOf(flip)))
          << turns * 90 << " degrees, " << description(flip);
    }
  EXPECT_EQ(orientationOf(90, FlipType::FlipHorizontal), O::RightBottom);
  EXPECT_EQ(orientationOf(270, FlipType::FlipHorizontal), O::LeftTop);
  // Negative angles wrap round: −90 is the same turn as 270.
  EXPECT_EQ(orientationOf(-90, FlipType::noFlip), O::LeftBottom);
  EXPECT_EQ(orientationOf(45, FlipType::noFlip), O::TopLeft) << "a turn that is no quarter is none";
}

}  // namespace
}  // namespace tremoline::kit
