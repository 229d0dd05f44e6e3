// The crop a Luminar state records for a version's neutral crop and straighten, and the texts of
// the state's creation info, crop and resources.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "kit/adjustments/image_adjustment_stack.h"
#include "kit/luminar/luminar4_state.h"
#include "kit/luminar/luminar4_writable_state.h"
#include "kit/support/kesp_catalog_kit_module.h"
#include "platform/logging/logger.h"

namespace tremoline::kit {
namespace {

// Builds neutral crops and straightens as small adjustment stacks and checks what luminarCropInfo
// makes of them. stackOf turns a Geometry into a stack, luminarCropInfo gives a description or
// none, and applyLuminarCrop takes a description back to a crop for the round trips. A crop on the
// displayed picture has to land in the file's own frame, in whole pixels, while one already kept
// in that frame must not be turned again. The last tests check the descriptions as text and in a
// written state. This constant is the marker expected when a crop keeps the image's ratio in
// either orientation; another ratio expects 0.
constexpr double kKeeps = 3.4028234663852886e38;

// Collects the severe lines written on the kit's logger while it lives.
struct SevereLines {
  // The callback holds this object's address, so a collector must stay where it was made and not
  // be copied or moved.
  SevereLines() : logger(KespCatalogKitModule::logger()) {
    logger->addCallbackDestination(platform::LogLevel::verbose,
                                   [this](platform::LogLevel level, const std::string& line) {
                                     // The destination is registered at verbose, so the severe
                                     // lines are picked out here.
                                     if (level == platform::LogLevel::severe) lines.push_back(line);
                                   });
  }
  // The callback has to go before lines does, because the logger is shared and outlives this
  // object. All destinations are removed, not just this one, so two collectors alive at once would
  // disturb each other.
  ~SevereLines() { logger->removeAllDestinations(); }
  std::shared_ptr<platform::Logger> logger;
  std::vector<std::string> lines;
};

// One row's input; designated initialisers let a row name just what differs from an unturned 4000
// x 3000 file. Leaving straighten or crop empty means the stack gets no such adjustment at all,
// which is not the same as a disabled one.
struct Geometry {
  core::CGSize file{4000, 3000};
  // stackOf passes this as both the original and the combined rotation, so the version has no
  // extra turn over its file.
  std::int64_t rotation = 0;
  std::optional<double> straighten = {};
  bool straightenEnabled = true;
  // origin x, y, new width, height; the crop is made on the displayed image
  std::optional<std::array<double, 4>> crop = {};
  bool cropEnabled = true;
};

EmptyImageAdjustmentStack stackOf(const Geometry& g) {
  std::optional<CropAdjustment> crop;
  const bool quarter = g.rotation == 90 || g.rotation == 270;
  if (g.crop) {
    crop = CropAdjustment{};
    crop->isEnabled = g.cropEnabled;
    // The crop is measured on the displayed picture, whose sides are swapped by a quarter turn: a
    // 3000 x 4000 file at 90 is cropped on 4000 x 3000.
    crop->originalSize = quarter ? core::CGSize{g.file.height, g.file.width} : g.file;
    crop->origin = {(*g.crop)[0], (*g.crop)[1]};
    crop->newSize = {(*g.crop)[2], (*g.crop)[3]};
  }
  std::optional<StraightenAdjustment> straighten;
  if (g.straighten) {
    straighten = StraightenAdjustment{};
    straighten->isEnabled = g.straightenEnabled;
    straighten->rotation = *g.straighten;
  }
  return EmptyImageAdjustmentStack(g.file, false, false, false, g.rotation, g.rotation, crop, straighten, std::nullopt);
}

TEST(LuminarStateCrop, TheDescriptionFollowsTheCropAndTheStraighten) {
  // The quarter-turn row shows the change of frame. The crop 100, 200, 2000 x 1000 on a displayed
  // 4000 x 3000 gets file x = 200, the displayed y, and file y = 4000 - 100 - 2000 = 1900, with
  // its sides swapped to 1000 x 2000. In the half-turn row both edges are mirrored: 4000 - 100 -
  // 2000 = 1900 and 3000 - 200 - 1000 = 1800.
  struct Case {
    const char* name;
    Geometry geometry;
    // x, y, width, height, image width, image height, rotation, marker
    std::optional<std::array<double, 8>> expected;
  } cases[] = {
      {"nothing", {}, std::nullopt},
      {"a crop with no new width", {.crop = std::array<double, 4>{10, 10, 0, 100}}, std::nullopt},
      {"a disabled crop", {.crop = std::array<double, 4>{10, 10, 100, 100}, .cropEnabled = false}, std::nullopt},
      {"a straightened crop with no new width",
       {.straighten = 5, .crop = std::array<double, 4>{10, 10, 0, 100}},
       std::nullopt},
      {"a disabled straighten alone", {.straighten = 5, .straightenEnabled = false}, std::nullopt},
      {"a straighten of 0 alone: the whole image",
       {.file = {6000, 4000}, .straighten = 0},
       std::array<double, 8>{0, 0, 6000, 4000, 6000, 4000, 0, kKeeps}},
      {"a straighten of 10 degrees alone: the largest turned crop, centred",
       {.straighten = 10},
       std::array<double, 8>{356, 267, 3288, 2466, 4000, 3000, 0.17453292519943295, kKeeps}},
      {"a crop of the image's ratio",
       {.crop = std::array<double, 4>{0, 0, 2000, 1500}},
       std::array<double, 8>{0, 0, 2000, 1500, 4000, 3000, 0, kKeeps}},
      {"a crop of another ratio",
       {.crop = std::array<double, 4>{0, 0, 2000, 1000}},
       std::array<double, 8>{0, 0, 2000, 1000, 4000, 3000, 0, 0}},
      {"a crop of the image's ratio turned",
       {.crop = std::array<double, 4>{0, 0, 1500, 2000}},
       std::array<double, 8>{0, 0, 1500, 2000, 4000, 3000, 0, kKeeps}},
      {"a crop of a file turned a quarter, in the file's frame",
       {.file = {3000, 4000}, .rotation = 90, .crop = std::array<double, 4>{100, 200, 2000, 1000}},
       std::array<double, 8>{200, 1900, 1000, 2000, 3000, 4000, 0, 0}},
      {"a crop of a file turned half",
       {.rotation = 180, .crop = std::array<double, 4>{100, 200, 2000, 1000}},
       std::array<double, 8>{1900, 1800, 2000, 1000, 4000, 3000, 0, 0}},
      {"a crop in fractions of a pixel, in whole pixels",
       {.crop = std::array<double, 4>{100.5, 200.4, 1999.5, 999.6}},
       std::array<double, 8>{101, 200, 2000, 1000, 4000, 3000, 0, 0}},
  };
  // For 10 degrees alone the scale is 3000 / (4000 sin 10 + 3000 cos 10), about 0.822, or 3288.6 x
  // 2466.4. The row expects 3288 x 2466, centred at (4000 - 3288) / 2 = 356 and (3000 - 2466) / 2
  // = 267.
  for (const auto& c : cases) {
    const auto info = luminarCropInfo(stackOf(c.geometry));
    // A mismatch ends the whole test, so past this line info and expected are both present or both
    // empty, and one check is enough before both are read.
    ASSERT_EQ(info.has_value(), c.expected.has_value()) << c.name;
    if (!info) continue;
    const auto& e = *c.expected;
    EXPECT_EQ(info->cropRectX, e[0]) << c.name;
    EXPECT_EQ(info->cropRectY, e[1]) << c.name;
    EXPECT_EQ(info->cropRectWidht, e[2]) << c.name;
    EXPECT_EQ(info->cropRectHeight, e[3]) << c.name;
    EXPECT_EQ(info->imageSizeWidht, e[4]) << c.name;
    EXPECT_EQ(info->imageSizeHeight, e[5]) << c.name;
    EXPECT_DOUBLE_EQ(info->rotation, e[6]) << c.name;
    // Both marker fields carry the same value, so the table has one column for the two.
    EXPECT_EQ(info->aspectRatioHeight, e[7]) << c.name;
    EXPECT_EQ(info->aspectRatioWidht, e[7]) << c.name;
    EXPECT_EQ(info->guidesType, 0) << c.name;
  }
}

TEST(LuminarStateCrop, AStraightenAloneReadsBackAsNoCropOfTheUsers) {
  // Only the automatic crop, whichever way the angle is written: 350 degrees is -10, not 45.
  for (const double degrees : {10.0, -10.0, 350.0, 0.0}) {
    for (const std::int64_t rotation : {0, 90}) {
      const auto info = luminarCropInfo(stackOf({.rotation = rotation, .straighten = degrees}));
      ASSERT_TRUE(info) << degrees;
      // An angle of 0 still gives a description, but one that covers the whole image, and that
      // does not count as an automatic crop.
      EXPECT_EQ(info->isSynthetic(), degrees != 0) << degrees << " " << rotation;
      // The width stays the file's 4000 at 90 degrees too, where the displayed picture is 3000
      // wide.
      EXPECT_EQ(info->imageSizeWidht, 4000) << rotation;
    }
  }
  // Both results are read below without a check of their own: the loop has already asserted that
  // these two angles give a description at rotation 0.
  const auto minus = luminarCropInfo(stackOf({.straighten = -10.0}));
  const auto turned = luminarCropInfo(stackOf({.straighten = 350.0}));
  EXPECT_EQ(minus->cropRectWidht, turned->cropRectWidht);
  EXPECT_EQ(minus->cropRectX, turned->cropRectX);
}

// The reader keeps Luminar's rectangle in the file's frame: a crop made on the displayed picture
// comes back with its sides as the file has them, and written again it is the same rectangle.
TEST(LuminarStateCrop, AStraightenedCropComesBackThroughTheReader) {
  for (const std::int64_t rotation : {0, 90, 180, 270}) {
    const bool quarter = rotation == 90 || rotation == 270;
    for (const double degrees : {4.0, -7.5}) {
      Geometry g{.file = {6000, 4000}, .rotation = rotation, .straighten = degrees};
      // The rectangle reaches 3400 across and 2300 down, so it fits the displayed picture both as
      // 6000 x 4000 and as 4000 x 6000.
      g.crop = std::array<double, 4>{400, 300, 3000, 2000};
      const auto info = luminarCropInfo(stackOf(g));
      ASSERT_TRUE(info);
      EXPECT_FALSE(info->isSynthetic());
      CropAdjustment back{};
      // The model tells which frame the rectangle is in. stackOf leaves it at its default and the
      // crop gets turned into the file's frame; a crop marked as Luminar's is expected to be taken
      // as it stands when written again.
      back.model = CatalogType::luminar4();
      applyLuminarCrop(back, *info);
      EXPECT_EQ(back.originalSize, (core::CGSize{6000, 4000})) << rotation;
      EXPECT_EQ(back.newSize.width, quarter ? 2000 : 3000) << rotation;
      EXPECT_EQ(back.newSize.height, quarter ? 3000 : 2000) << rotation;
      if (rotation == 0) {
        EXPECT_NEAR(back.origin.x, 400, 1.0) << degrees;
        EXPECT_NEAR(back.origin.y, 300, 1.0) << degrees;
      }
      // applyLuminarCrop is given just the crop to fill, so the angle has to be supplied again for
      // the second writing.
      StraightenAdjustment turn{};
      turn.isEnabled = true;
      turn.rotation = degrees;
      const auto again = luminarCropInfo(
          EmptyImageAdjustmentStack({6000, 4000}, false, false, false, rotation, rotation, back, turn, std::nullopt));
      ASSERT_TRUE(again);
      // Whole-pixel rounding on the way out and back may move the origin by a pixel, but the size
      // has to be exact.
      EXPECT_NEAR(again->cropRectX, info->cropRectX, 1.0) << rotation << " " << degrees;
      EXPECT_NEAR(again->cropRectY, info->cropRectY, 1.0) << rotation << " " << degrees;
      EXPECT_EQ(again->cropRectWidht, info->cropRectWidht) << rotation << " " << degrees;
      EXPECT_EQ(again->cropRectHeight, info->cropRectHeight) << rotation << " " << degrees;
      EXPECT_EQ(again->imageSizeWidht, 6000) << rotation;
    }
  }
}

// Lightroom's and Capture One's readers keep a crop in the file's own frame, whatever turn the
// version shows: the rectangle stays the file's, straightened or not.
TEST(LuminarStateCrop, ACropKeptInTheFilesFrameIsNotTurnedAgain) {
  for (const auto& model : {CatalogType::lightroom(), CatalogType::captureOne()}) {
    for (const std::optional<double> straighten : {std::optional<double>{}, std::optional<double>{3.5}}) {
      CropAdjustment crop;
      crop.model = model;
      crop.isEnabled = true;
      // The size is the file's although the version is turned 90 degrees and shows 4000 x 6000.
      // Were the crop turned again, its 3000 x 2000 would come out as 2000 x 3000.
      crop.originalSize = {6000, 4000};
      crop.origin = {100, 200};
      crop.newSize = {3000, 2000};
      std::optional<StraightenAdjustment> turn;
      if (straighten) {
        turn = StraightenAdjustment{};
        turn->isEnabled = true;
        turn->rotation = *straighten;
      }
      const EmptyImageAdjustmentStack stack({6000, 4000}, false, false, false, 90, 90, crop, turn, std::nullopt);
      const auto info = luminarCropInfo(stack);
      ASSERT_TRUE(info) << model.rawValue();
      EXPECT_EQ(info->imageSizeWidht, 6000) << model.rawValue();
      EXPECT_EQ(info->imageSizeHeight, 4000) << model.rawValue();
      EXPECT_EQ(info->cropRectWidht, 3000) << model.rawValue() << " straightened " << straighten.has_value();
      EXPECT_EQ(info->cropRectHeight, 2000) << model.rawValue() << " straightened " << straighten.has_value();
      // The origin is compared just without a straighten, where it must equal the stored one
      // exactly.
      if (!straighten) {
        EXPECT_EQ(info->cropRectX, 100) << model.rawValue();
        EXPECT_EQ(info->cropRectY, 200) << model.rawValue();
      }
    }
  }
}

TEST(LuminarStateCrop, ACropWithoutAreaIsLeftOutWithASevereLine) {
  // The name in the line tells which size failed. Without a straighten it is rotatedImageSize for
  // the image and rotatedSize for the crop; with one it is originalSizeWithRotation and
  // rotatedNewRect. A negative or NaN height is refused like a zero one. These crops have a width
  // of 100, because a new width of 0 already counts as no crop.
  struct Case {
    Geometry geometry;
    const char* what;
  } cases[] = {
      {{.file = {0, 0}, .crop = std::array<double, 4>{0, 0, 100, 100}}, "rotatedImageSize"},
      {{.crop = std::array<double, 4>{0, 0, 100, -5}}, "rotatedSize"},
      {{.file = {0, 3000}, .straighten = 3, .crop = std::array<double, 4>{0, 0, 100, 100}}, "originalSizeWithRotation"},
      {{.straighten = 3, .crop = std::array<double, 4>{0, 0, 100, 0}}, "rotatedNewRect"},
      {{.crop = std::array<double, 4>{0, 0, 100, std::numeric_limits<double>::quiet_NaN()}}, "rotatedSize"},
      {{.file = {0, 0}, .straighten = 3}, "originalSizeWithRotation"},
  };
  for (const auto& c : cases) {
    // A new collector for each case, so the count of one below covers that case alone.
    SevereLines log;
    EXPECT_FALSE(luminarCropInfo(stackOf(c.geometry))) << c.what;
    ASSERT_EQ(log.lines.size(), 1u) << c.what;
    // The text says 0.0 for the height of -5 and for NaN as well, so it does not report the
    // measured value.
    EXPECT_NE(log.lines[0].find(std::string("Came accross a minDimension=0.0 for ") + c.what + " in cropInfo "),
              std::string::npos)
        << log.lines[0];
    EXPECT_NE(log.lines[0].find(". Ignoring crop."), std::string::npos) << log.lines[0];
  }
}

TEST(LuminarStateCrop, TextsOfTheStateEntities) {
  const auto info = luminarCropInfo(stackOf({.straighten = 10}));
  ASSERT_TRUE(info);
  // U+FE0E after each arrow asks for its plain text form instead of an emoji. The angle is printed
  // in radians with six decimals: 10 degrees is 0.174533.
  EXPECT_EQ(info->description(),
            "Crop [\u2194\uFE0E:4000.000000 \u2195\uFE0E:3000.000000] -> [x:356.000000 y:267.000000 "
            "\u2194\uFE0E:3288.000000 \u2195\uFE0E:2466.000000]  Rotation:0.174533  Synthetic:yes");
  // The extra parentheses are needed because the macro would otherwise split its arguments at the
  // commas inside the braces.
  EXPECT_EQ((LuminarStateCreationInfo{"1234", "Mac", "4.3.3"}).description(),
            "Build: 1234 - Platform: Mac - Version: 4.3.3");
  EXPECT_EQ((LuminarResourceToCopy{"MIPLResource_%-%SkyTextures%-%Sunset 1.jpg", "/Volumes/Photos/Sunset 1.jpg"})
                .description(),
            "Luminar resource 'MIPLResource_%-%SkyTextures%-%Sunset 1.jpg' copied from: /Volumes/Photos/Sunset 1.jpg");
  // Either orientation of the image's ratio keeps it; no size counts as a ratio of 1.
  EXPECT_EQ(LuminarStateCropInfo::aspectRatioMarker(300, 400, 4000, 3000), kKeeps);
  EXPECT_EQ(LuminarStateCropInfo::aspectRatioMarker(0, 0, 0, 0), kKeeps);
  // No size counts as 1, which is neither 4000 / 3000 nor 3000 / 4000, so the marker is 0.
  EXPECT_EQ(LuminarStateCropInfo::aspectRatioMarker(0, 0, 4000, 3000), 0);
}

TEST(LuminarStateCrop, TheMarkersSurviveTheStateText) {
  // 2000 x 1500 has the image's 4:3 ratio, so the large marker is the one that goes through the
  // text.
  const auto stack = stackOf({.crop = std::array<double, 4>{0, 0, 2000, 1500}});
  const auto state = Luminar4LayerStateFactory::state("/Volumes/Photos/写真/IMG_1.jpg", stack);
  ASSERT_TRUE(state.cropDescription);
  const auto decoded = Luminar4State::decode(luminarStateText(state), "state");
  ASSERT_TRUE(decoded.cropDescription);
  // An exact comparison: a text with fewer digits than the double needs would fail here.
  EXPECT_EQ(decoded.cropDescription->aspectRatioHeight, kKeeps);
  EXPECT_EQ(*decoded.cropDescription, *state.cropDescription);
}

TEST(LuminarStateText, AStateWhoseTextIsNoUtf8IsNotWritten) {
  // The same state is written once with plain text first, so that the later error can come from
  // the one changed byte alone.
  Luminar4State state;
  state.creationInfo = LuminarStateCreationInfo{"1234", "Mac", "4.3.0"};
  EXPECT_NO_THROW(luminarStateText(state));
  // A Latin-1 name from an older catalog.
  state.creationInfo->Build = "Caf\xe9";
  // A try block rather than EXPECT_THROW, because the error's case and its full text are checked
  // too. In UTF-8 the byte E9 opens a sequence of three bytes, and here nothing follows it.
  try {
    luminarStateText(state);
    ADD_FAILURE() << "a state that is no UTF-8 was written";
  } catch (const LuminarError& error) {
    EXPECT_EQ(error.errorCase(), LuminarError::Case::cannotWriteStateHistory);
    EXPECT_EQ(error.localizedDescription(),
              "The state history could not be written because of an error : Cannot create the String representation "
              "of the State object");
  }
}

}  // namespace
}  // namespace tremoline::kit
