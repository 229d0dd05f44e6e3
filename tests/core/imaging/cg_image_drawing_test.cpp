/*
 * Checks what CGImage draws, averages and encodes by building small images of known colour,
 * running one operation and reading single pixels or whole buffers back. Reads go through straight
 * RGBA, so results with different internal layouts can still be compared byte for byte. Operations
 * that can fail return an optional, and the tests treat refused input as part of the contract
 * along with the drawn result. The encoding tests close the loop by decoding the bytes again
 * through ImageSource.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "core/imaging/cg_image.h"
#include "core/imaging/image_source.h"
#include "core/util/thumbnail_sizes.h"
#include "support/image_fixtures.h"

namespace tremoline::core {
namespace {

using testing::solidImage;

// Row 0 is the top of the picture. Coordinates are not checked, so callers must stay inside the
// image. The whole buffer is fetched again on each call, and the four bytes are copied out because
// that buffer dies on return.
std::array<uint8_t, 4> at(const CGImage& image, size_t x, size_t y) {
  const auto rgba = image.straightRGBA();
  const uint8_t* p = &rgba[(y * image.width() + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

TEST(CGImageMasks, MaskPaintsOutsideTheFractionRectangle) {
  const CGImage image = solidImage(100, 100, 0, 255, 0);
  const CGColor black = CGColor::rgb(0, 0, 0, 1);
  // The rectangle is given as fractions and marks what is kept. On 100 pixels, 0.25 plus 0.5 keeps
  // columns and rows 25 to 74, so 24 and 75 are the nearest painted ones.
  auto masked = image.masking({0.25, 0.25, 0.5, 0.5}, black);
  ASSERT_TRUE(masked.has_value());
  EXPECT_EQ(at(*masked, 10, 50), (std::array<uint8_t, 4>{0, 0, 0, 255}));
  EXPECT_EQ(at(*masked, 24, 50), (std::array<uint8_t, 4>{0, 0, 0, 255}));
  EXPECT_EQ(at(*masked, 25, 50), (std::array<uint8_t, 4>{0, 255, 0, 255}));
  EXPECT_EQ(at(*masked, 74, 74), (std::array<uint8_t, 4>{0, 255, 0, 255}));
  EXPECT_EQ(at(*masked, 50, 75), (std::array<uint8_t, 4>{0, 0, 0, 255}));
  EXPECT_EQ(at(*masked, 50, 5), (std::array<uint8_t, 4>{0, 0, 0, 255}));
  auto whole = image.masking({0, 0, 1, 1}, black);
  EXPECT_EQ(whole->straightRGBA(), image.straightRGBA());
  // An empty rectangle is valid input that keeps nothing, so even the centre is painted, whereas a
  // NaN in the rectangle gives no image.
  auto none = image.masking({0, 0, 0, 0}, black);
  EXPECT_EQ(at(*none, 50, 50), (std::array<uint8_t, 4>{0, 0, 0, 255}));
  EXPECT_FALSE(image.masking({std::nan(""), 0, 1, 1}, black).has_value());
}

TEST(CGImageMasks, TranslucentMaskDarkens) {
  // The right half is kept, so x = 1 is under the mask: half of 200 plus half of black gives 100.
  // At x = 8 the grey is untouched.
  auto masked = solidImage(10, 10, 200, 200, 200).masking({0.5, 0, 0.5, 1}, CGColor::rgb(0, 0, 0, 0.5));
  ASSERT_TRUE(masked.has_value());
  EXPECT_NEAR(at(*masked, 1, 5)[0], 100, 1);
  EXPECT_EQ(at(*masked, 8, 5)[0], 200);
}

TEST(CGImageMasks, PlaceholderHidesThePictureAndWritesText) {
  const CGImage image = solidImage(200, 100, 255, 0, 0);
  auto placeholder = image.maskingAndPlaceHolder(CGColor::rgb(0, 0, 1, 1), "Offline");
  ASSERT_TRUE(placeholder.has_value());
  bool white = false;
  const auto rgba = placeholder->straightRGBA();
  for (size_t i = 0; i < rgba.size(); i += 4) {
    // Equal red and green holds for the blue fill, white text and any blend of the two, but fails
    // for the source's pure red.
    EXPECT_EQ(rgba[i], rgba[i + 1]) << "no red left at " << i / 4;  // blue or white text only
    white |= rgba[i] > 200 && rgba[i + 2] > 200;
    // Stops at the first bad pixel, otherwise a broken placeholder could report up to 20000
    // failures.
    if (rgba[i] != rgba[i + 1]) break;
  }
  EXPECT_TRUE(white);
}

TEST(CGImageMasks, PlaceholderImageSizes) {
  EXPECT_FALSE(CGImage::placeholderImage({0, 10}, "x", CGColor::rgb(1, 1, 1)).has_value());
  EXPECT_FALSE(CGImage::placeholderImage({10, -1}, "x", CGColor::rgb(1, 1, 1)).has_value());
  EXPECT_FALSE(CGImage::placeholderImage({std::nan(""), 10}, "x", CGColor::rgb(1, 1, 1)).has_value());
  EXPECT_FALSE(CGImage::placeholderImage({INFINITY, 10}, "x", CGColor::rgb(1, 1, 1)).has_value());
  // Text that looks like markup must still produce an image. The corner pixel lies outside the
  // text and shows the plain background.
  auto image = CGImage::placeholderImage({120, 80}, "<b>&amp;", CGColor::rgb(1, 1, 0));
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->width(), 120u);
  EXPECT_EQ(at(*image, 0, 0), (std::array<uint8_t, 4>{255, 255, 0, 255}));
}

TEST(CGImageMasks, RoundedCornersNeedRoomForTheRadius) {
  const CGImage image = solidImage(100, 60, 10, 20, 30);
  // A radius of 30 is exactly half the shorter side of 60 and still fits. A radius of 31 would
  // need 62 pixels and is refused.
  auto rounded = image.withRoundedCorners(30);
  ASSERT_TRUE(rounded.has_value());
  EXPECT_EQ(at(*rounded, 0, 0)[3], 0);
  EXPECT_EQ(at(*rounded, 50, 30)[3], 255);
  EXPECT_FALSE(image.withRoundedCorners(31).has_value());
  EXPECT_FALSE(image.withRoundedCorners(std::nan("")).has_value());
}

TEST(CGImageOverlays, OverlaysAreNeverEnlarged) {
  const CGImage base = solidImage(100, 100, 0, 0, 0);
  const CGImage overlay = solidImage(10, 10, 255, 255, 255);
  // The target rectangle is ten times the overlay's size, yet the overlay keeps its 10 pixels,
  // covering columns 0 to 9 and rows 90 to 99 from the top.
  auto placed = base.overlaid(overlay, {0, 0}, {0, 0, 100, 100});
  ASSERT_TRUE(placed.has_value());
  EXPECT_EQ(at(*placed, 5, 95)[0], 255);  // lower-left corner in bottom-up coordinates
  EXPECT_EQ(at(*placed, 15, 95)[0], 0);
  EXPECT_FALSE(base.overlaid(overlay, {0, 0}, {0, 0, 0, 10}).has_value());
  // With no overlay the receiver itself comes back, even though the rectangle is empty and would
  // be refused for a real overlay.
  EXPECT_TRUE(base.overlaid(std::nullopt, {0, 0}, {0, 0, 0, 0})->isSameImage(base));
  // Without a rectangle the canvas grows to the larger of each side: 150 from the overlay, 100
  // from the base. The overlay sits on the bottom edge, hence the probe in row 99.
  const CGImage grown = base.overlaid(solidImage(150, 20, 255, 0, 0), {0, 0});
  EXPECT_EQ(grown.width(), 150u);
  EXPECT_EQ(grown.height(), 100u);
  EXPECT_EQ(at(grown, 120, 99)[0], 255);
}

TEST(CGImagePixels, LuminanceAndAverages) {
  std::vector<uint8_t> rgba = {255, 255, 255, 255, 0, 0, 0, 255};
  const CGImage pair = CGImage::fromStraightRGBA(2, 1, rgba, CGColorSpace::displayP3(), CGImageAlphaInfo::last);
  const auto luminance = pair.luminanceValues();
  ASSERT_EQ(luminance.size(), 2u);
  EXPECT_NEAR(luminance[0], 255.0, 1e-9);
  EXPECT_EQ(luminance[1], 0.0);
  const CGImage red = CGImage::fromStraightRGBA(1, 1, {255, 0, 0, 255}, CGColorSpace::displayP3());
  // The average is the plain mean of the three colour channels: 255 / 3 = 85.
  EXPECT_EQ(red.averageValues()[0], 85.0);
  const CGImage clear = CGImage::fromStraightRGBA(1, 1, {255, 255, 255, 0}, CGColorSpace::displayP3());
  // Full transparency brings the luminance to 0 although the stored colour is white.
  EXPECT_EQ(clear.luminanceValues()[0], 0.0);
  // An sRGB white stays white when matched to Display P3.
  EXPECT_NEAR(solidImage(1, 1, 255, 255, 255).luminanceValues()[0], 255.0, 1.0);
}

TEST(CGImagePixels, FastARGBAndGrey) {
  const CGImage image = testing::sceneImage(20, 10);
  auto argb = CGImage::fastARGBImage(image);
  ASSERT_TRUE(argb.has_value());
  EXPECT_EQ(argb->width(), 20u);
  EXPECT_EQ(argb->alphaInfo(), CGImageAlphaInfo::first);
  EXPECT_EQ(argb->straightRGBA(), image.straightRGBA());
  auto prophoto = CGImage::fastARGBImageProPhoto(image);
  ASSERT_TRUE(prophoto.has_value());
  EXPECT_NE(prophoto->straightRGBA(), image.straightRGBA());
  // 20 x 10 pixels give 200 grey bytes at one per pixel, and 800 bytes in the ARGB context at four
  // per pixel.
  EXPECT_EQ(image.grayBytes().size(), 200u);
  EXPECT_EQ(image.grayscaleBytes().size(), 200u);
  const CGImage grey = CGImage::fromGray(3, 1, {0, 128, 255});
  EXPECT_EQ(grey.grayBytes(), (std::vector<uint8_t>{0, 128, 255}));
  EXPECT_EQ(grey.grayValues(), (std::vector<double>{0, 128, 255}));
  auto context = image.makeARGBContext();
  ASSERT_TRUE(context.has_value());
  EXPECT_EQ(context->size(), 800u);
  // Alpha comes first in this buffer, so byte 0 is the opacity of the first pixel and not its red.
  EXPECT_EQ((*context)[0], 255);
}

TEST(CGImageEncoding, EncodesAndWritesFiles) {
  testing::ImagingTempDir dir;
  const CGImage image = testing::sceneImage(60, 40);
  auto jpeg = image.jpegData(0.8);
  ASSERT_TRUE(jpeg.has_value());
  auto decoded = ImageSource::fromData(*jpeg)->cgImage(0);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->width(), 60u);
  EXPECT_EQ(decoded->height(), 40u);
  ASSERT_TRUE(image.tiffData().has_value());
  // PNG is lossless, so the pixels must match exactly. For the JPEG above only the size can be
  // compared.
  EXPECT_EQ(ImageSource::fromData(*image.pngData())->cgImage(0)->straightRGBA(), image.straightRGBA());
  EXPECT_FALSE(image.data("public.unknown").has_value());

  const std::string nested = dir.file("made/here/a.jpg");
  // The refusal has to be tried first, because the next call, with the flag set, creates the
  // missing folders and would let this one succeed.
  EXPECT_FALSE(image.writeJPEG(nested, false, true, 0.8));
  EXPECT_TRUE(image.writeJPEG(nested, true, true, 0.8));
  EXPECT_TRUE(std::filesystem::exists(nested));
  EXPECT_TRUE(image.write(dir.file("b.png"), ImageWriteFormat::png, 0.1));
  EXPECT_TRUE(image.write(dir.file("c.jpg"), ThumbnailFormat::JPEG, 0.8));
  // This overload has no flag for creating folders, so a missing parent makes the write fail.
  EXPECT_FALSE(image.write(dir.file("missing/d.jpg"), ThumbnailFormat::JPEG, 0.8));
  EXPECT_EQ(ImageSource::fromURL(dir.file("b.png"))->typeIdentifier(), "public.png");
  // U+FE0E after each arrow asks for its text form instead of an emoji.
  EXPECT_EQ(image.sizeDescription(), "\u2194\uFE0E:60 \u2195\uFE0E:40");
}

TEST(CGImageEncoding, AlphaSurvivesPNG) {
  const CGImage translucent = solidImage(4, 4, 255, 0, 0, 128);
  auto back = ImageSource::fromData(*translucent.pngData())->cgImage(0);
  ASSERT_TRUE(back.has_value());
  EXPECT_NEAR(back->straightRGBA()[3], 128, 1);
}

}  // namespace
}  // namespace tremoline::core
