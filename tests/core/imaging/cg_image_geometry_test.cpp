/*
 * Checks how CGImage turns, scales, pads and rotates, and which pixel layouts its constructor
 * accepts. Orientation tests use an image whose pixels can be told apart, so each output pixel is
 * traced to its source position, while size tests use solid colours and look mostly at the
 * dimensions. Two parameterised tables cover the orientation values and the bounded resizes.
 * Operations that would change nothing are expected to hand back the same image, and unusable
 * numbers must end in an exception or an empty optional.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "core/imaging/cg_image.h"
#include "support/image_fixtures.h"

namespace tremoline::core {
namespace {

using testing::distinctImage;
using testing::distinctPixels;

// The colour of a source pixel, to compare transformed images by identity of pixels.
std::array<uint8_t, 4> pixel(const std::vector<uint8_t>& rgba, size_t width, size_t x, size_t y) {
  // The buffer carries no dimensions, so the caller must pass the width of that very image. A
  // turned 4 x 2 image has width 2, and using 4 would read another pixel.
  const uint8_t* p = &rgba[(y * width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

// One row of the orientation table. For orientation 6 the output is 2 x 4, its top-left pixel
// comes from source (0, 1) and its top-right from (0, 0).
struct OrientationCase {
  uint32_t orientation;
  size_t width, height;
  // Source coordinates of the output's top-left and top-right pixels on the 4 x 2 source.
  size_t topLeftX, topLeftY, topRightX, topRightY;
};

class OrientationTable : public ::testing::TestWithParam<OrientationCase> {};

// Two corners are enough, because each of the eight orientations gives a different pair of source
// positions. The size is asserted first, since a wrong one would make the corner reads land on
// other pixels or outside the buffer.
TEST_P(OrientationTable, TurnsTheFourByTwoImageUpright) {
  const auto c = GetParam();
  const CGImage source = distinctImage(4, 2);
  const auto src = distinctPixels(4, 2);
  const CGImage upright = source.byFixingOrientation(c.orientation);
  ASSERT_EQ(upright.width(), c.width);
  ASSERT_EQ(upright.height(), c.height);
  const auto out = upright.straightRGBA();
  EXPECT_EQ(pixel(out, c.width, 0, 0), pixel(src, 4, c.topLeftX, c.topLeftY));
  EXPECT_EQ(pixel(out, c.width, c.width - 1, 0), pixel(src, 4, c.topRightX, c.topRightY));
}

// Orientations 5 to 8 swap the sides, so 4 x 2 becomes 2 x 4, while 1 to 4 keep them.
INSTANTIATE_TEST_SUITE_P(AllEight, OrientationTable,
                         ::testing::Values(OrientationCase{1, 4, 2, 0, 0, 3, 0}, OrientationCase{2, 4, 2, 3, 0, 0, 0},
                                           OrientationCase{3, 4, 2, 3, 1, 0, 1}, OrientationCase{4, 4, 2, 0, 1, 3, 1},
                                           OrientationCase{5, 2, 4, 0, 0, 0, 1}, OrientationCase{6, 2, 4, 0, 1, 0, 0},
                                           OrientationCase{7, 2, 4, 3, 1, 3, 0}, OrientationCase{8, 2, 4, 3, 0, 3, 1}),
                         [](const auto& info) { return "Orientation" + std::to_string(info.param.orientation); });

TEST(CGImageOrientation, OrientationSixTopRowIsLeftColumnReadUpwards) {
  const CGImage upright = distinctImage(4, 2).byFixingOrientation(6u);
  const auto src = distinctPixels(4, 2);
  const auto out = upright.straightRGBA();
  EXPECT_EQ(pixel(out, 2, 0, 0), pixel(src, 4, 0, 1));
  EXPECT_EQ(pixel(out, 2, 1, 0), pixel(src, 4, 0, 0));
  // The bottom-left pixel pins the direction of the long side: output (x, y) comes from source (y,
  // 1 - x), so (0, 3) comes from (3, 1).
  EXPECT_EQ(pixel(out, 2, 0, 3), pixel(src, 4, 3, 1));
}

TEST(CGImageOrientation, NoneOneAndUnknownValuesReturnTheReceiver) {
  const CGImage source = distinctImage(4, 2);
  EXPECT_TRUE(source.byFixingOrientation(std::nullopt).isSameImage(source));
  EXPECT_TRUE(source.byFixingOrientation(1u).isSameImage(source));
  // Orientation values run from 1 to 8, and 9 is ignored instead of raising an error.
  EXPECT_TRUE(source.byFixingOrientation(9u).isSameImage(source));
}

TEST(CGImageOrientation, QuarterTurnsMatchTheirOrientations) {
  const CGImage source = distinctImage(4, 2);
  // The quarter turn is clockwise, as the source's left column becomes the top row. The 270 degree
  // turn therefore matches orientation 8.
  EXPECT_EQ(source.rotated(Rotation90::rotation90).straightRGBA(), source.byFixingOrientation(6u).straightRGBA());
  EXPECT_EQ(source.rotated(Rotation90::rotation180).straightRGBA(), source.byFixingOrientation(3u).straightRGBA());
  EXPECT_EQ(source.rotated(Rotation90::rotation270).straightRGBA(), source.byFixingOrientation(8u).straightRGBA());
  EXPECT_TRUE(source.rotated(Rotation90::noRotation).isSameImage(source));
}

// The bound limits the longer side, and the expected size is the one after turning, so for
// orientation 6 it is swapped against the source.
struct BoundCase {
  size_t width, height;
  double bound;
  uint32_t orientation;
  size_t expectedWidth, expectedHeight;
};

class MaxDimensionTable : public ::testing::TestWithParam<BoundCase> {};

TEST_P(MaxDimensionTable, ScalesTheLongerSideThenTurnsUpright) {
  const auto c = GetParam();
  const CGImage source = testing::solidImage(c.width, c.height, 10, 20, 30);
  for (ResizeMethod method : {ResizeMethod::coreGraphics, ResizeMethod::vImage, ResizeMethod::fastest}) {
    const CGImage result = source.resized(method, std::optional<uint32_t>(c.orientation), c.bound);
    EXPECT_EQ(result.width(), c.expectedWidth) << static_cast<int>(method);
    EXPECT_EQ(result.height(), c.expectedHeight) << static_cast<int>(method);
  }
}

// 6000 x 4000 within 1024 gives 4000 * 1024 / 6000 = 682.67, rounded to 683. A bound of 5000 does
// not enlarge a 4000 pixel side, and NaN stands for no bound, so those two rows are just turned.
INSTANTIATE_TEST_SUITE_P(
    Sizes, MaxDimensionTable,
    ::testing::Values(BoundCase{4000, 3000, 1024, 1, 1024, 768}, BoundCase{6000, 4000, 1024, 1, 1024, 683},
                      BoundCase{4000, 3000, 5000, 6, 3000, 4000}, BoundCase{4000, 3000, 4000, 1, 4000, 3000},
                      BoundCase{4000, 3000, std::numeric_limits<double>::quiet_NaN(), 6, 3000, 4000},
                      BoundCase{6000, 4000, 1024, 6, 683, 1024}),
    [](const auto& info) {
      const BoundCase& c = info.param;
      // NaN has to be caught before the cast, because converting it to an integer is undefined.
      // The names must also be unique and hold just letters, digits and underscores, as in
      // 4000x3000_Within1024_Orientation1.
      const std::string bound =
          std::isnan(c.bound) ? "Unbounded" : "Within" + std::to_string(static_cast<long>(c.bound));
      return std::to_string(c.width) + "x" + std::to_string(c.height) + "_" + bound + "_Orientation" +
             std::to_string(c.orientation);
    });

TEST(CGImageResize, OwnSizeReturnsTheReceiverForEveryMethod) {
  const CGImage source = distinctImage(4, 2);
  for (ResizeMethod method : allResizeMethods()) {
    EXPECT_TRUE(source.resized(CGSize{4, 2}, method).isSameImage(source));
  }
}

TEST(CGImageResize, MethodsFromRawValues) {
  EXPECT_EQ(resizeMethodFromRawValue(3), ResizeMethod::adaptative);
  EXPECT_FALSE(resizeMethodFromRawValue(5).has_value());
  EXPECT_FALSE(resizeMethodFromRawValue(-1).has_value());
}

TEST(CGImageResize, ImageIOKeepsTheAspectRatio) {
  // The box is a limit and not the final size: 400 x 200 is scaled by 0.25, which leaves a height
  // of 50.
  const CGImage result = testing::solidImage(400, 200, 1, 2, 3).resizedWithImageIO({100, 100});
  EXPECT_EQ(result.width(), 100u);
  EXPECT_EQ(result.height(), 50u);
}

TEST(CGImageResize, FastestDrawsLikeCoreGraphics) {
  const CGImage source = testing::sceneImage(64, 48);
  EXPECT_EQ(source.resized(CGSize{20, 15}, ResizeMethod::fastest).straightRGBA(),
            source.resized(CGSize{20, 15}, ResizeMethod::coreGraphics).straightRGBA());
}

TEST(CGImageResize, NonFiniteAndHugeSizesAreRejectedBeforeConversion) {
  const CGImage source = testing::solidImage(8, 8, 1, 2, 3);
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  // Converting NaN, infinity or 1e300 to an integer is undefined, so the check must come first.
  // 0.5 holds no whole pixel. 4e6 is fine as one side, but squared it makes 1.6e13 pixels.
  for (CGSize size :
       {CGSize{nan, 4}, CGSize{4, inf}, CGSize{1e300, 4}, CGSize{-3, 4}, CGSize{0.5, 4}, CGSize{4e6, 4e6}}) {
    for (ResizeMethod method : allResizeMethods()) {
      EXPECT_THROW(source.resized(size, method), CGImageResizeError) << size.width << "x" << size.height;
    }
    // The same sizes give an empty optional here, whereas resized reports them with an exception.
    EXPECT_FALSE(source.resizedWithVImage(size).has_value());
    EXPECT_FALSE(source.resizeWithPadding(size, CGColor::rgb(0, 0, 0)).has_value());
  }
  // As a bound, NaN means unlimited, but minus infinity and zero are errors.
  EXPECT_THROW(source.resized(ResizeMethod::coreGraphics, std::optional<uint32_t>{}, -inf), CGImageResizeError);
  EXPECT_THROW(source.resized(ResizeMethod::coreGraphics, std::optional<uint32_t>{}, 0.0), CGImageResizeError);
}

TEST(CGImageResize, PaddingLeavesBandsAboveAndBelow) {
  const CGImage source = testing::solidImage(400, 200, 255, 0, 0);
  // 400 x 200 is scaled by 0.75 to 300 x 150, which leaves 150 rows, 75 for each band. The picture
  // fills rows 75 to 224, so the probes at 74 and 76 sit on either side of the edge.
  auto padded = source.resizeWithPadding({300, 300}, CGColor::rgb(0, 0, 1, 1));
  ASSERT_TRUE(padded.has_value());
  ASSERT_EQ(padded->width(), 300u);
  ASSERT_EQ(padded->height(), 300u);
  const auto rgba = padded->straightRGBA();
  auto at = [&](size_t x, size_t y) { return pixel(rgba, 300, x, y); };
  EXPECT_EQ(at(150, 10), (std::array<uint8_t, 4>{0, 0, 255, 255}));   // top band
  EXPECT_EQ(at(150, 290), (std::array<uint8_t, 4>{0, 0, 255, 255}));  // bottom band
  EXPECT_EQ(at(150, 150), (std::array<uint8_t, 4>{255, 0, 0, 255}));  // the picture
  EXPECT_EQ(at(0, 76), (std::array<uint8_t, 4>{255, 0, 0, 255}));
  EXPECT_EQ(at(0, 74), (std::array<uint8_t, 4>{0, 0, 255, 255}));
}

TEST(CGImageRotation, ArbitraryAngleKeepsTheCanvasAndLeavesCornersTransparent) {
  const CGImage source = testing::solidImage(40, 20, 0, 255, 0);
  // The canvas is not enlarged, so parts of the picture are cut off. Seen from the centre, the
  // corner (-20, -10) turns to a point 21.2 away along one of the picture's axes, beyond its half
  // sides of 20 and 10, so nothing covers it.
  const CGImage turned = source.rotated(45.0, CGPoint{20, 10});
  EXPECT_EQ(turned.width(), 40u);
  EXPECT_EQ(turned.height(), 20u);
  const auto rgba = turned.straightRGBA();
  EXPECT_EQ(pixel(rgba, 40, 0, 0)[3], 0);
  EXPECT_EQ(pixel(rgba, 40, 20, 10), (std::array<uint8_t, 4>{0, 255, 0, 255}));
  EXPECT_THROW(source.rotated(std::numeric_limits<double>::quiet_NaN(), CGPoint{0, 0}), CGImageRotateError);
}

TEST(CGImageLayout, MismatchedBytesAreRefused) {
  // Four pixels of 32 bits need 16 bytes a row and 32 in total, so 31 is one short.
  EXPECT_THROW(CGImage(4, 2, 8, 32, 16, CGImageAlphaInfo::last, CGColorSpace::sRGB(), std::vector<uint8_t>(31)),
               std::invalid_argument);
  // There are bytes enough here, but a row of 8 cannot hold four pixels.
  EXPECT_THROW(CGImage(4, 2, 8, 32, 8, CGImageAlphaInfo::last, CGColorSpace::sRGB(), std::vector<uint8_t>(64)),
               std::invalid_argument);
  // The sizes agree with each other, 4 * 8 = 32 bytes a row, so it is the 16 bit component depth
  // that is refused.
  EXPECT_THROW(CGImage(4, 2, 16, 64, 32, CGImageAlphaInfo::last, CGColorSpace::sRGB(), std::vector<uint8_t>(64)),
               std::invalid_argument);
  // Rows may be padded, and the last one needs no padding: 20 + 16 = 36 bytes suffice.
  EXPECT_NO_THROW(CGImage(4, 2, 8, 32, 20, CGImageAlphaInfo::last, CGColorSpace::sRGB(), std::vector<uint8_t>(36)));
}

}  // namespace
}  // namespace tremoline::core
