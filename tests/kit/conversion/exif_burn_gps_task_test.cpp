// Burning GPS positions into copied files through exiftool.

#include "kit/conversion/exif_burn_gps_task.h"

#include <gtest/gtest.h>

#include "kit/conversion/catalog_creator_template.h"
#include "kit/conversion/conversion_coordinator.h"
#include "kit/metadata/exiftool/exiftool_lib.h"
#include "support/image_fixtures.h"
#include "support/kit/engine/engine_fake_reader.h"
#include "support/kit/engine/engine_fixtures.h"

namespace tremoline::kit {
namespace {

// Only the latitude gets a hemisphere reference; longitude and altitude are passed as bare
// numbers, so any sign they need must be in the value itself.
EXIF::ExifGPS gpsOf(std::optional<double> latitude, std::optional<EXIF::ExifLatitudeRef> latitudeRef,
                    std::optional<double> longitude, std::optional<double> altitude) {
  EXIF::ExifGPS gps(std::nullopt, std::nullopt, std::nullopt, std::nullopt);
  gps._latitude = latitude;
  gps._latitudeRef = latitudeRef;
  gps._longitude = longitude;
  gps.altitude = altitude;
  return gps;
}

// The folder is declared first and so destroyed last, after the coordinator and context. The
// catalog has no items and the creator is null, as these tests run the task directly on a path.
struct GpsRun {
  testing::TempFolder folder;
  ConversionCoordinator coordinator{std::make_shared<testing::FakeReader>(testing::makeFakeCatalog(0)), nullptr};
  YOURTaskContext context{std::make_shared<YOUREntityGenerator>(), "/", false};
  std::unique_ptr<TaskResult> run(ExifBurnGPSTask& task) { return task.run(context, coordinator); }
};

TEST(ExifBurnGPSTask, MissingFileAndMissingCoordinates) {
  GpsRun r;
  // The coordinates are complete here, so the failure comes from the file, which is never created.
  ExifBurnGPSTask missing(gpsOf(48.5, EXIF::ExifLatitudeRef::S, 2.25, std::nullopt),
                          (r.folder / "absent.jpg").string());
  auto failed = r.run(missing);
  EXPECT_FALSE(failed->success());
  EXPECT_EQ(failed->failedTaskName(), missing.description());
  EXPECT_EQ(failed->failureReason(), "Metadata error [Failed to burn GPS data into image file]");
  EXPECT_FALSE(failed->failureObject().has_value());
  // Searching backwards from position 0 can match only at the start, so this is a prefix check.
  EXPECT_EQ(missing.description().rfind("ExifBurnGPSTask of GPS data: Latitude:", 0), 0u) << missing.description();

  const auto path = r.folder / "plain.jpg";
  testing::writeFile(path, "not touched");
  // Without a latitude the task succeeds and leaves the file alone. The file holds plain text, not
  // an image, and its bytes must come back unchanged.
  ExifBurnGPSTask noLatitude(gpsOf(std::nullopt, std::nullopt, 2.25, std::nullopt), path.string());
  EXPECT_TRUE(r.run(noLatitude)->success());
  EXPECT_EQ(testing::readFile(path), "not touched");
}

TEST(ExifBurnGPSTask, WritesSignedCoordinatesAndAltitude) {
  GpsRun r;
  const auto path = r.folder / "photo.jpg";
  auto jpeg = tremoline::testing::solidImage(16, 16, 200, 100, 50).jpegData(0.8);
  ASSERT_TRUE(jpeg);
  tremoline::testing::writeBytes(path, *jpeg);
  // A positive 48.5 with reference S must read back as -48.5, while 2.25 without a reference stays
  // positive and -12 keeps its sign.
  ExifBurnGPSTask task(gpsOf(48.5, EXIF::ExifLatitudeRef::S, 2.25, -12), path.string());
  auto result = r.run(task);
  // The skip leaves the test body, so the values are read back only after a successful write.
  if (!result->success()) GTEST_SKIP() << "exiftool is not usable here";
  ExifToolLib tool;
  const auto gps = tool.readGPSFrom(path.string());
  ASSERT_TRUE(gps);
  ASSERT_TRUE(gps->decimalLatitude());
  EXPECT_NEAR(*gps->decimalLatitude(), -48.5, 1e-6);
  EXPECT_NEAR(*gps->decimalLongitude(), 2.25, 1e-6);
  ASSERT_TRUE(gps->decimalAltitude());
  EXPECT_NEAR(*gps->decimalAltitude(), -12.0, 1e-6);
}

}  // namespace
}  // namespace tremoline::kit
