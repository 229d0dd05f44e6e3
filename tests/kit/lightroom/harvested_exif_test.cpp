// What the Lightroom reader makes of the harvested EXIF row and of the image row's capture time.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

#include "kit/lightroom/lightroom_dates.h"
#include "kit/lightroom/lightroom_definitions.h"
#include "kit/metadata/meta_container.h"
#include "kit/metadata/xmp_file.h"
#include "support/scoped_time_zone.h"

namespace tremoline::kit {
namespace {

namespace q = lightroom_detail;

EXIF completed(const AgHarvestedExifMetadata& row) {
  const LightroomCatalogMetadataValuesHelper helper;
  const LightroomPhotoMetadata metadata(std::nullopt, std::nullopt, row, std::nullopt, std::optional<core::db::Blob>(),
                                        helper, std::nullopt, std::nullopt, std::nullopt);
  EXIF exif;
  metadata.complete(exif);
  return exif;
}

TEST(LightroomHarvestedExif, ApexApertureAndShutterBecomeFNumberAndSeconds) {
  struct Case {
    std::optional<double> aperture, shutterSpeed;
    std::optional<double> fNumber, seconds;
    const char* fNumberRational;  // as the sidecar writes it
    const char* exposureTimeText;
  };
  // Lightroom keeps 2·log2(N) and −log2(t) with six decimals.
  const Case cases[] = {
      {4.970854, 7.965784, 5.6, 1.0 / 250, "28/5", "1/250"},
      {2.970854, 6.965784, 2.8, 1.0 / 125, "14/5", "1/125"},
      {0, 0, 1.0, 1.0, "1/1", "1.0"},
      {6, 7, 8.0, 1.0 / 128, "8/1", "1/128"},
      {8.643856, -1, 20.0, 2.0, "20/1", "2.0"},
      {-0.152003, 10.965784, 0.95, 1.0 / 2000, "19/20", "1/2000"},
      {std::nullopt, std::nullopt, std::nullopt, std::nullopt, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    AgHarvestedExifMetadata row;
    row.aperture = c.aperture;
    row.shutterSpeed = c.shutterSpeed;
    const EXIF exif = completed(row);
    const std::string label = "aperture " + std::to_string(c.aperture.value_or(-99)) + " shutter " +
                              std::to_string(c.shutterSpeed.value_or(-99));
    if (!c.fNumber) {
      EXPECT_FALSE(exif.exposure.aperture) << label;
      EXPECT_FALSE(exif.exposure.exposureTime) << label;
      continue;
    }
    ASSERT_TRUE(exif.exposure.aperture) << label;
    EXPECT_NEAR(*exif.exposure.aperture, *c.fNumber, 1e-9) << label;
    ASSERT_TRUE(exif.exposure.exposureTime) << label;
    EXPECT_NEAR(*exif.exposure.exposureTime, *c.seconds, 1e-12) << label;
    EXPECT_EQ(exif.exposure.exposureTimeText(), c.exposureTimeText) << label;

    MetaContainer container;
    container.exif = exif;
    const auto xmp = XMPFile::fromData(container.buildXMPString(false));
    ASSERT_TRUE(xmp);
    EXPECT_EQ(xmp->value("exif:FNumber"), c.fNumberRational) << label;
    EXPECT_EQ(xmp->value("exif:ExposureTime"), c.exposureTimeText) << label;
  }
}

TEST(LightroomHarvestedExif, FlashFocalLengthAndTheRecordsOwnValues) {
  AgHarvestedExifMetadata row;
  row.flashFired = true;
  row.focalLength = 24.5;
  row.isoSpeedRating = 400;
  EXIF exif = completed(row);
  EXPECT_TRUE(exif.flash.exifFired);
  EXPECT_EQ(exif.photo.focalLength, 24.5);
  EXPECT_EQ(exif.exposure.ISO, 400);

  MetaContainer container;
  container.exif = exif;
  const auto xmp = XMPFile::fromData(container.buildXMPString(false));
  ASSERT_TRUE(xmp);
  // XMP's EXIF schema types the focal length as a rational.
  EXPECT_EQ(xmp->value("exif:FocalLength"), "49/2");

  row.flashFired = false;
  EXPECT_FALSE(completed(row).flash.exifFired);

  // What the record already holds stays.
  const LightroomCatalogMetadataValuesHelper helper;
  row.aperture = 4.970854;
  row.shutterSpeed = 7;
  const LightroomPhotoMetadata metadata(std::nullopt, std::nullopt, row, std::nullopt, std::optional<core::db::Blob>(),
                                        helper, std::nullopt, std::nullopt, std::nullopt);
  EXIF filled;
  filled.exposure.aperture = 4.0;
  filled.exposure.exposureTime = 0.5;
  metadata.complete(filled);
  EXPECT_EQ(filled.exposure.aperture, 4.0);
  EXPECT_EQ(filled.exposure.exposureTime, 0.5);
}

TEST(LightroomCaptureTimes, TheRecordedWallClockAndOffsetAreKept) {
  struct Case {
    core::db::DatabaseValue value;
    const char* wallClock;  // as the sidecar and Lightroom write it back; nullptr for no date
    std::optional<int> offset;
  };
  const Case cases[] = {
      {std::string("2023-12-02T18:45:31.27-05:00"), "2023-12-02T18:45:31.27-05:00", -18000},
      {std::string("2023-12-02T22:15:00+09:30"), "2023-12-02T22:15:00+09:30", 34200},
      {std::string("2015-06-20T18:35:01"), "2015-06-20T18:35:01", std::nullopt},
      {std::string("2015-06-20T18:35:01.5"), "2015-06-20T18:35:01.5", std::nullopt},
      {std::string("2015-06-20 18:35"), "2015-06-20T18:35:00", std::nullopt},
      {std::string("2020-03-01T10:00:00Z"), "2020-03-01T10:00:00+00:00", 0},
      {std::int64_t{1600000000}, "2020-09-13T12:26:40", std::nullopt},
      {std::string("2015-06-20T18:35:01-5"), nullptr, std::nullopt},
      {std::string(""), nullptr, std::nullopt},
      {core::db::DatabaseValue(), nullptr, std::nullopt},
  };
  for (const char* zone : {"UTC", "America/Los_Angeles", "Pacific/Auckland"}) {
    tests::ScopedTimeZone scoped(zone);
    for (const auto& c : cases) {
      const auto time = q::captureTime(c.value);
      if (!c.wallClock) {
        EXPECT_FALSE(time) << zone;
        continue;
      }
      ASSERT_TRUE(time) << c.wallClock << " in " << zone;
      EXPECT_EQ(time->utcOffset, c.offset) << c.wallClock << " in " << zone;
      EXPECT_EQ(wallClockText(time->date, time->utcOffset, true), c.wallClock) << zone;
    }
  }
}

}  // namespace
}  // namespace tremoline::kit
