/*
 * Writes a small Lightroom catalog with four photos and checks what the reader makes of their
 * develop settings: two for noise reduction, two for a crop turned by 5 degrees. The two free
 * functions work out crop edges and sizes, so the settings text and the recorded pixel sizes come
 * from the same geometry. The fixture builds the catalog before each test, and the test then loads
 * it through a reader and compares the adjustments of single photos by their ids.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <filesystem>

#include "kit/lightroom/lightroom_catalog_helper.h"
#include "kit/lightroom/lightroom_image_adjustment_stack.h"
#include "support/kit/lightroom/lightroom_fixture.h"
#include "support/kit/lightroom/loaded_lightroom_reader.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;
using tests::LightroomFixture;
using tests::LightroomImageRow;

constexpr double kPi = 3.14159265358979323846;

// The edges of a crop of the image's shape, `scale` times its size, turned by the angle about the
// image's centre, as Lightroom records them (fractions of the unturned image, from the top left).
std::string turnedCrop(double angleDegrees, double width, double height, double scale) {
  // The crop's diagonal, from its top left to its bottom right corner, is turned as a vector, so
  // the edges mark those two corners and not a bounding box. For 5 degrees, 6000 x 4000 and 0.7,
  // the vector (4200, 2800) becomes about (3940, 3155), which gives left 0.1717, right 0.8283, top
  // 0.1056 and bottom 0.8944.
  const double theta = angleDegrees * kPi / 180;
  const double dx = width * scale * std::cos(theta) - height * scale * std::sin(theta);
  const double dy = width * scale * std::sin(theta) + height * scale * std::cos(theta);
  // Six decimals in the C form whatever the test's locale.
  const auto edge = [](double v) {
    char text[32];
    // `to_chars` writes no terminating null, so the string is built from the range up to the
    // returned end.
    const auto end = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, 6).ptr;
    return std::string(text, end);
  };
  return "CropAngle = " + edge(angleDegrees) + ",\nCropLeft = " + edge(0.5 - dx / width / 2) +
         ",\nCropTop = " + edge(0.5 - dy / height / 2) + ",\nCropRight = " + edge(0.5 + dx / width / 2) +
         ",\nCropBottom = " + edge(0.5 + dy / height / 2);
}

// The largest crop of the image's shape inside the image turned by the angle, as a scale.
double automaticScale(double angleDegrees, double width, double height) {
  const double t = std::abs(angleDegrees) * kPi / 180, c = std::cos(t), s = std::sin(t);
  // The turned crop's bounding box must fit both ways, so the smaller ratio wins. At 5 degrees,
  // 6000 x 4000 gives about 0.949 for the width and 0.887 for the height, hence 0.887.
  return std::min(width / (width * c + height * s), height / (width * s + height * c));
}

class LightroomDetailsAndCropTest : public ::testing::Test {
 protected:
  void SetUp() override {
    catalogPath = folder.file("Details.lrcat");
    LightroomFixture f(catalogPath);
    const auto root = f.addRootFolder("/Volumes/Photos/", "Photos");
    const auto year = f.addFolder(root, "2021/");
    LightroomImageRow raw;
    raw.fileFormat = "RAW";
    const auto noisy = f.addMaster("NOISY", year, "IMG_1", raw);
    f.addDevelopSettings(
        noisy, LightroomFixture::developText("LuminanceSmoothing = 35,\nLuminanceNoiseReductionDetail = 60,\n"
                                             "LuminanceNoiseReductionContrast = 20,\nColorNoiseReduction = 40,\n"
                                             "ColorNoiseReductionDetail = 70,\nColorNoiseReductionSmoothness = 55"));
    const auto plain = f.addMaster("PLAIN", year, "IMG_2", raw);
    f.addDevelopSettings(plain, LightroomFixture::developText("LuminanceSmoothing = 0,\nColorNoiseReduction = 25"));
    // 6000 x 4000 masters: a centred crop of 70 % turned by 5 degrees, and the automatic one.
    const auto user = f.addMaster("USER-CROP", year, "IMG_3");
    // The size passed beside the text is 0.7 of 6000 x 4000. It can't be read off as the distance
    // between the edges, which is about 3940 x 3155.
    f.addDevelopSettings(user, LightroomFixture::developText(turnedCrop(5, 6000, 4000, 0.7)), 4200, 2800);
    const double scale = automaticScale(5, 6000, 4000);
    const auto automatic = f.addMaster("AUTO-CROP", year, "IMG_4");
    f.addDevelopSettings(automatic, LightroomFixture::developText(turnedCrop(5, 6000, 4000, scale)),
                         std::round(6000 * scale), std::round(4000 * scale));
    // Closed here because `loaded()` opens the same path afterwards.
    f.close();
  }

  std::shared_ptr<LightroomCatalogHelper> loaded() {
    return tests::loadedLightroomReaderWithoutFiles(catalogPath);
  }

  tests::TemporaryFolder folder;
  std::string catalogPath;
};

// The six values of NOISY all differ, so a setting that lands in the wrong field fails the test.
TEST_F(LightroomDetailsAndCropTest, NoiseReductionReachesTheNeutralModel) {
  const auto reader = loaded();
  const auto noisy = reader->version("NOISY");
  ASSERT_TRUE(noisy && noisy->adjustments() && noisy->adjustments()->developAdjustment());
  const auto details = noisy->adjustments()->developAdjustment()->details;
  EXPECT_EQ(details.noiseReductionAmount, 35);
  EXPECT_EQ(details.noiseReductionDetail, 60);
  EXPECT_EQ(details.noiseReductionContrast, 20);
  EXPECT_EQ(details.colorNoiseReduction, 40);
  EXPECT_EQ(details.colorNoiseReductionDetail, 70);
  EXPECT_EQ(details.colorNoiseReductionSmoothness, 55);

  const auto plain = reader->version("PLAIN")->adjustments()->developAdjustment()->details;
  EXPECT_FALSE(plain.noiseReductionAmount) << "Lightroom's defaults are no edit";
  EXPECT_FALSE(plain.colorNoiseReduction);
}

// Both crops are centred and keep the 3:2 shape; they differ only in scale, 0.7 against about
// 0.887. A reader that went by centre and shape alone would drop the user's crop too.
TEST_F(LightroomDetailsAndCropTest, ACentredUserCropWithAnAngleIsKept) {
  const auto reader = loaded();
  const auto user = reader->version("USER-CROP")->adjustments();
  ASSERT_TRUE(user && user->cropAdjustment());
  EXPECT_TRUE(user->cropAdjustment()->hasValues());
  EXPECT_FALSE(user->cropAdjustment()->isSyntheticFromRotation);
  EXPECT_EQ(user->cropAdjustment()->newSize, (core::CGSize{4200, 2800}));
  ASSERT_TRUE(user->straightenAdjustment());
  // The sign flips on the way in: a `CropAngle` of 5 is read as a rotation of -5.
  EXPECT_DOUBLE_EQ(user->straightenAdjustment()->rotation, -5);

  // The crop Lightroom made itself for the straightened image is the straighten alone.
  const auto automatic = reader->version("AUTO-CROP")->adjustments();
  ASSERT_TRUE(automatic);
  // Holds for a missing crop as well as for one without values; the straighten must be there
  // either way.
  EXPECT_FALSE(automatic->cropAdjustment() && automatic->cropAdjustment()->hasValues());
  ASSERT_TRUE(automatic->straightenAdjustment());
}

}  // namespace
}  // namespace tremoline::kit
