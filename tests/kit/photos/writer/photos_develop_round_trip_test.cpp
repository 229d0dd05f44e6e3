// Lightroom edits written into a new Photos library and read back: the crop of a straightened photo
// lands on the same pixels, and what Photos has no tool for is reported for the photo concerned.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <utility>

#include "kit/adjustments/geometry_adjustments.h"
#include "kit/adjustments/image_adjustment_stack.h"
#include "kit/adjustments/photo_development_adjustment.h"
#include "kit/conversion/conversion_run.h"
#include "kit/lightroom/creator/lightroom_catalog_creator.h"
#include "kit/lightroom/lightroom_catalog_helper.h"
#include "kit/photos/creator/new_apple_photos_catalog_creator.h"
#include "kit/photos/new_apple_photos_catalog_helper.h"
#include "support/image_fixtures.h"
#include "support/kit/folder_fixture.h"
#include "support/kit/lightroom/lightroom_fixture.h"
#include "support/kit/photos/into_photos_run.h"
#include "support/scoped_time_zone.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

struct Edit {
  const char* name;
  double width, height;
  std::string develop;
  /// The size of the cropped picture, as Lightroom records it beside the settings.
  std::optional<double> croppedWidth = std::nullopt, croppedHeight = std::nullopt;
  bool raw = false;
  /// Lightroom's turn of the file ("BC": a quarter to the right, as EXIF orientation 6 says).
  std::string orientation = "AB";
};

// One catalog per edit: a single JPEG of the given size with the develop settings.
fs::path lightroomCatalogWith(const fs::path& folder, const Edit& edit) {
  const auto catalog = folder / "Catalog" / "Catalog.lrcat";
  fs::create_directories(catalog.parent_path());
  const auto photos = folder / "Photos";
  fs::create_directories(photos);
  tests::LightroomFixture fixture(catalog.string());
  fixture.db().execute("BEGIN");
  const auto root = fixture.addRootFolder(photos.string() + "/", "Photos");
  const auto place = fixture.addFolder(root, "");
  tests::LightroomImageRow file;
  file.fileWidth = edit.width;
  file.fileHeight = edit.height;
  if (edit.raw) file.fileFormat = "RAW";
  file.orientation = edit.orientation;
  const auto image = fixture.addMaster("00000000-0000-4000-8000-000000000001", place, "Harbour", file);
  fixture.addDevelopSettings(image, tests::LightroomFixture::developText(edit.develop), edit.croppedWidth,
                             edit.croppedHeight);
  fixture.db().execute("COMMIT");
  fixture.close();
  tremoline::testing::writeBytes(photos / (edit.raw ? "Harbour.CR2" : "Harbour.jpg"),
                                 tremoline::testing::datedJpeg("2019:06:22 14:05:31", std::nullopt));
  return catalog;
}

std::shared_ptr<LightroomCatalogHelper> lightroomReader(const fs::path& catalog) {
  return LightroomCatalogHelper::make(catalog.string(),
                                      CatalogHelperConfiguration{CatalogHelperConfigurationOption(
                                          CatalogHelperConfigurationOption::Case::skipReadMetadataFromDisk)});
}

struct Converted {
  std::shared_ptr<const ImageAdjustmentStack> before, after;
  std::string log;
  std::optional<std::string> library;
  /// The written asset's size, as its row records it.
  std::optional<double> width, height;
};

Converted throughPhotos(const fs::path& folder, const Edit& edit) {
  Converted converted;
  const auto catalog = lightroomCatalogWith(folder, edit);
  NewApplePhotosCatalogCreatorOptions options("Converted", (folder / "out").string());
  options._copyReferencedMasterFiles = true;
  const auto run = testing::convertIntoPhotos(lightroomReader(catalog), options);
  if (!run.written) return converted;
  converted.log = run.outcome.result->csvData().value_or("");
  converted.library = run.bundle.string();
  auto source = lightroomReader(catalog);
  source->load(CatalogLoadingHint::standard);
  const auto versions = source->versions(nullptr);
  if (versions.size() == 1) converted.before = versions.front()->adjustments();
  auto photos = NewApplePhotosCatalogHelper::make(run.bundle.string(), {});
  photos->load(CatalogLoadingHint::standard);
  const auto written = photos->versions(nullptr);
  if (written.size() == 1) {
    converted.after = written.front()->adjustments();
    converted.width = written.front()->pixelWidth();
    converted.height = written.front()->pixelHeight();
  }
  return converted;
}

TEST(PhotosDevelopRoundTrip, AStraightenedCropLandsOnTheSamePixels) {
  tests::ScopedTimeZone zone("UTC");
  const Edit edits[] = {
      // The photo of the report: 1600 by 901, turned by 2.5 degrees.
      {"wide, turned left", 1600, 901,
       "HasCrop = true,\nCropLeft = 0.1,\nCropTop = 0.15,\nCropRight = 0.8,\nCropBottom = 0.9,\nCropAngle = -2.5", 1080,
       640},
      {"tall, turned right", 901, 1600,
       "HasCrop = true,\nCropLeft = 0.05,\nCropTop = 0.2,\nCropRight = 0.75,\nCropBottom = 0.95,\nCropAngle = 4", 600,
       1150},
      {"not turned", 1600, 901,
       "HasCrop = true,\nCropLeft = 0.25,\nCropTop = 0.1,\nCropRight = 0.5,\nCropBottom = 0.6,\nCropAngle = 0", 400,
       450},
  };
  for (const auto& edit : edits) {
    SCOPED_TRACE(edit.name);
    tests::TemporaryFolder folder;
    const auto converted = throughPhotos(folder.path(), edit);
    ASSERT_TRUE(converted.before);
    ASSERT_TRUE(converted.after);
    const auto before = converted.before->cropAdjustment();
    const auto after = converted.after->cropAdjustment();
    ASSERT_TRUE(before && before->hasValues()) << "the source's crop is not read";
    ASSERT_TRUE(after && after->hasValues());
    EXPECT_NEAR(after->origin.x, before->origin.x, 0.5);
    EXPECT_NEAR(after->origin.y, before->origin.y, 0.5);
    EXPECT_NEAR(after->newSize.width, before->newSize.width, 0.5);
    EXPECT_NEAR(after->newSize.height, before->newSize.height, 0.5);
    const auto turnBefore = converted.before->straightenAdjustment();
    const auto turnAfter = converted.after->straightenAdjustment();
    EXPECT_EQ(turnBefore && turnBefore->hasValues(), turnAfter && turnAfter->hasValues());
    if (turnBefore && turnAfter) {
      EXPECT_NEAR(turnAfter->rotation, turnBefore->rotation, 1e-9);
    }
  }
}

// Photos shows a straightened photo at the straightening's automatic crop (the largest rectangle of
// its shape, in whole pixels, inside the turned picture) and records an edited asset at the size it
// shows: the row says so, upright where the file is turned, and the crop reads back as no crop of
// the user's. A crop of the user's gives its own size.
TEST(PhotosDevelopRoundTrip, AnEditedAssetIsRecordedAtTheSizePhotosShows) {
  tests::ScopedTimeZone zone("UTC");
  const auto automatic = [](double w, double h, double degrees) {
    const double a = degrees * std::numbers::pi / 180, c = std::cos(a), s = std::sin(a);
    const double k = std::min(w / (w * c + h * s), h / (w * s + h * c));
    return std::pair<double, double>{std::floor(k * w), std::floor(k * h)};
  };
  const auto upright = automatic(1600, 901, 3);
  const auto turned = automatic(901, 1600, 3);
  const struct {
    Edit edit;
    double width, height;
    bool cropped;
  } cases[] = {
      {{"straightened", 1600, 901, "CropAngle = -3"}, upright.first, upright.second, false},
      // Lightroom's own automatic crop, recorded beside the settings, is no crop of the user's either.
      {{"straightened, Lightroom's automatic crop", 1600, 901,
        "HasCrop = true,\nCropLeft = 0.041,\nCropTop = 0.042,\nCropRight = 0.959,\nCropBottom = 0.958,\n"
        "CropAngle = -3",
        1466, 826},
       upright.first,
       upright.second,
       false},
      {{"straightened and cropped", 1600, 901,
        "HasCrop = true,\nCropLeft = 0.1,\nCropTop = 0.15,\nCropRight = 0.8,\nCropBottom = 0.9,\nCropAngle = -2.5",
        1080, 640},
       1080,
       640,
       true},
      // The file stored wide and shown tall: the picture Photos shows is upright.
      {{"straightened, the file turned", 1600, 901, "CropAngle = -3", std::nullopt, std::nullopt, false, "BC"},
       turned.first,
       turned.second,
       false},
      // The crop lies in the file as stored; the picture shown is its crop turned upright.
      {{"straightened and cropped, the file turned", 1600, 901,
        "HasCrop = true,\nCropLeft = 0.1,\nCropTop = 0.15,\nCropRight = 0.8,\nCropBottom = 0.9,\nCropAngle = -2.5",
        1080, 640, false, "BC"},
       640,
       1080,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edit.name);
    tests::TemporaryFolder folder;
    const auto converted = throughPhotos(folder.path(), c.edit);
    ASSERT_TRUE(converted.after);
    EXPECT_EQ(converted.width, c.width);
    EXPECT_EQ(converted.height, c.height);
    const auto crop = converted.after->cropAdjustment();
    EXPECT_EQ(crop && crop->hasValues(), c.cropped);
    const auto turn = converted.after->straightenAdjustment();
    ASSERT_TRUE(turn);
    EXPECT_TRUE(turn->isEnabled);
    EXPECT_NEAR(turn->rotation, c.cropped ? 2.5 : 3, 1e-9);
  }
}

// A Photos library's straightened photo without a crop of its own, its file stored wide and shown
// tall (EXIF orientation 6), goes on into Lightroom: Lightroom's automatic crop is of the file as
// stored, so the photo arrives uncropped by the user, at the size Photos shows it (Lightroom rounds
// the automatic crop up to whole pixels: a pixel at most), and upright.
TEST(PhotosDevelopRoundTrip, AStraightenedPhotoOfATurnedFileReachesLightroomUncropped) {
  tests::ScopedTimeZone zone("UTC");
  const Edit edits[] = {
      {"the file upright", 1600, 901, "CropAngle = -3"},
      {"the file turned", 1600, 901, "CropAngle = -3", std::nullopt, std::nullopt, false, "BC"},
  };
  for (const auto& edit : edits) {
    SCOPED_TRACE(edit.name);
    tests::TemporaryFolder folder;
    const auto photos = throughPhotos(folder.path(), edit);
    ASSERT_TRUE(photos.library && photos.after && photos.width && photos.height);
    ASSERT_FALSE(photos.after->cropAdjustment() && photos.after->cropAdjustment()->hasValues());
    EXPECT_EQ(*photos.width < *photos.height, edit.orientation == "BC");

    LightroomCatalogCreatorOptions options("Back", LRLibraryVersion::v12, (folder.path() / "back").string());
    options._copyReferencedMasterFiles = true;
    const auto back = convertIntoLightroom(NewApplePhotosCatalogHelper::make(*photos.library, {}), options);
    ASSERT_FALSE(back.error);
    ASSERT_TRUE(back.catalogPath);
    auto lightroom = lightroomReader(*back.catalogPath);
    lightroom->load(CatalogLoadingHint::standard);
    const auto versions = lightroom->versions(nullptr);
    ASSERT_EQ(versions.size(), 1u);
    const auto stack = versions.front()->adjustments();
    ASSERT_TRUE(stack);
    const auto crop = stack->cropAdjustment();
    EXPECT_FALSE(crop && crop->hasValues()) << crop->description();
    ASSERT_TRUE(stack->straightenAdjustment());
    EXPECT_NEAR(stack->straightenAdjustment()->rotation, 3, 1e-6);
    ASSERT_TRUE(versions.front()->pixelWidth() && versions.front()->pixelHeight());
    EXPECT_NEAR(*versions.front()->pixelWidth(), *photos.width, 1);
    EXPECT_NEAR(*versions.front()->pixelHeight(), *photos.height, 1);
  }
}

// Lightroom keeps a JPEG's white balance as a shift of its own colours and a raw file's in kelvin;
// Photos keeps kelvin for both, a JPEG's from its neutral 5000. Each arrives as the kind it was, in
// Photos and on the way back into Lightroom.
TEST(PhotosDevelopRoundTrip, RelativeAndAbsoluteWhiteBalancesStayApart) {
  tests::ScopedTimeZone zone("UTC");
  const struct {
    Edit edit;
    WBModel model;
    double temperature, tint;
  } cases[] = {
      {{"a JPEG's shift", 1600, 901, "WhiteBalance = \"Custom\",\nIncrementalTemperature = 41,\nIncrementalTint = 10"},
       WBModel::RGBTemperatureAndTint,
       41,
       10},
      {{"a raw file's kelvin", 1600, 901, "WhiteBalance = \"Custom\",\nTemperature = 5600,\nTint = 10", {}, {}, true},
       WBModel::TemperatureAndTint,
       5600,
       10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edit.name);
    tests::TemporaryFolder folder;
    const auto converted = throughPhotos(folder.path(), c.edit);
    ASSERT_TRUE(converted.before && converted.before->developAdjustment());
    ASSERT_TRUE(converted.after && converted.after->developAdjustment());
    const auto source = converted.before->developAdjustment()->color.wb;
    ASSERT_EQ(source.wbModel(), c.model);
    const auto expectWhiteBalance = [&](const PhotoDevelopmentAdjustment::WB& wb) {
      EXPECT_TRUE(wb.isEnabled);
      EXPECT_EQ(wb.wbModel(), c.model);
      ASSERT_TRUE(wb.temperature() && wb.tint());
      EXPECT_NEAR(*wb.temperature(), c.temperature, 1e-6);
      EXPECT_NEAR(*wb.tint(), *source.tint(), 1e-6);
    };
    expectWhiteBalance(converted.after->developAdjustment()->color.wb);

    // And on into Lightroom again.
    ASSERT_TRUE(converted.library);
    LightroomCatalogCreatorOptions options("Back", LRLibraryVersion::v12, (folder.path() / "back").string());
    options._copyReferencedMasterFiles = true;
    options._adjustDevelopSettingsUsingML = false;
    const auto back = convertIntoLightroom(NewApplePhotosCatalogHelper::make(*converted.library, {}), options);
    ASSERT_FALSE(back.error);
    ASSERT_TRUE(back.catalogPath);
    auto again = lightroomReader(*back.catalogPath);
    again->load(CatalogLoadingHint::standard);
    const auto versions = again->versions(nullptr);
    ASSERT_EQ(versions.size(), 1u);
    ASSERT_TRUE(versions.front()->adjustments() && versions.front()->adjustments()->developAdjustment());
    const auto returned = versions.front()->adjustments()->developAdjustment()->color.wb;
    EXPECT_EQ(returned.wbModel(), c.model);
    // Lightroom's writer makes the size of a shift through its conversion models only.
    if (c.model == WBModel::TemperatureAndTint) {
      ASSERT_TRUE(returned.temperature());
      EXPECT_NEAR(*returned.temperature(), c.temperature, 0.5);
    }
  }
}

TEST(PhotosDevelopRoundTrip, ToolsPhotosLacksAreReportedForThePhotoThatUsesThem) {
  tests::ScopedTimeZone zone("UTC");
  const Edit uses{"clarity, dehaze, texture and HSL", 1600, 901,
                  "Exposure2012 = 0.5,\nClarity2012 = 30,\nDehaze = 20,\nTexture = 15,\nHueAdjustmentRed = 10,\n"
                  "SaturationAdjustmentBlue = -20"};
  const Edit plain{"exposure only", 1600, 901, "Exposure2012 = 0.5"};
  const std::string loss = "Develop settings Photos has no tool for";
  {
    tests::TemporaryFolder folder;
    const auto converted = throughPhotos(folder.path(), uses);
    EXPECT_NE(converted.log.find(loss), std::string::npos) << converted.log;
    // The photo is named with what it loses, the values given.
    EXPECT_NE(converted.log.find("Harbour.jpg: clarity 30, dehaze 20, texture 15, HSL"), std::string::npos)
        << converted.log;
  }
  {
    tests::TemporaryFolder folder;
    const auto converted = throughPhotos(folder.path(), plain);
    EXPECT_EQ(converted.log.find(loss), std::string::npos) << converted.log;
  }
}

// Photos holds a white balance as a custom temperature and tint. It takes one below 2500 K for a
// shift from its neutral 5000 K (a candlelit raw file's 2300 K arrives as 7300 K) and has no named
// presets (Lightroom's Daylight arrives as its kelvin): the report names such a photo with what it
// had.
TEST(PhotosDevelopRoundTrip, AWhiteBalancePhotosHoldsOtherwiseIsReportedForThePhoto) {
  tests::ScopedTimeZone zone("UTC");
  const std::string loss = "Develop settings Photos has no tool for";
  const struct {
    Edit edit;
    double arrives;
    std::optional<std::string> named;
  } cases[] = {
      {{"candlelight", 1600, 901, "WhiteBalance = \"Custom\",\nTemperature = 2300,\nTint = 10", {}, {}, true},
       7300,
       "Harbour.CR2: white balance 2300 K"},
      {{"the lowest kept", 1600, 901, "WhiteBalance = \"Custom\",\nTemperature = 2500,\nTint = 10", {}, {}, true},
       2500,
       std::nullopt},
      {{"a preset", 1600, 901, "WhiteBalance = \"Daylight\",\nTemperature = 5500,\nTint = 10", {}, {}, true},
       5500,
       "Harbour.CR2: white balance preset Daylight"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edit.name);
    tests::TemporaryFolder folder;
    const auto converted = throughPhotos(folder.path(), c.edit);
    ASSERT_TRUE(converted.after && converted.after->developAdjustment());
    const auto wb = converted.after->developAdjustment()->color.wb;
    EXPECT_EQ(wb.whiteBalance, WhiteBalance::custom);
    ASSERT_EQ(wb.wbModel(), WBModel::TemperatureAndTint);
    ASSERT_TRUE(wb.temperature());
    EXPECT_NEAR(*wb.temperature(), c.arrives, 1e-6);
    if (c.named) {
      EXPECT_NE(converted.log.find(loss), std::string::npos) << converted.log;
      EXPECT_NE(converted.log.find(*c.named), std::string::npos) << converted.log;
    } else {
      EXPECT_EQ(converted.log.find(loss), std::string::npos) << converted.log;
    }
  }
}

}  // namespace
}  // namespace tremoline::kit
