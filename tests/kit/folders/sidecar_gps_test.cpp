#include <gtest/gtest.h>

#include <filesystem>

#include "kit/folders/finder_catalog_helper.h"
#include "kit/sidecars/sidecar_definitions.h"
#include "support/image_fixtures.h"
#include "support/kit/folder_fixture.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

struct PositionCase {
  const char* text;
  std::optional<double> latitude;   // signed
  std::optional<double> longitude;  // signed
};

constexpr double kParisLatitude = 48 + (51 + 24.12 / 60) / 60;
constexpr double kParisLongitude = 2 + (21 + 3.00 / 60) / 60;

TEST(ON1PositionText, DegreesMinutesAndSecondsWithHemispheres) {
  const PositionCase cases[] = {
      {"48°51'24.12\" N 2°21'3.00\" E", kParisLatitude, kParisLongitude},
      {"48°51'24.12\" S 2°21'3.00\" W", -kParisLatitude, -kParisLongitude},
      // The first match inside a longer text counts.
      {"at 48°51'24.12\" N 2°21'3.00\" E, then 1°1'1.0\" S 1°1'1.0\" W", kParisLatitude, kParisLongitude},
      // Any one character separates the seconds' digits.
      {"48°51'24,12\" N 2°21'3,00\" E", 48 + 51 / 60.0, 2 + 21 / 60.0},
      // Whole seconds, other letters, missing blanks or signs: no match, nothing changes.
      {"48°51'24\" N 2°21'3\" E", std::nullopt, std::nullopt},
      {"48°51'24.12\" E 2°21'3.00\" N", std::nullopt, std::nullopt},
      {"48°51'24.12\"N 2°21'3.00\"E", std::nullopt, std::nullopt},
      {"48 51 24.12 N 2 21 3.00 E", std::nullopt, std::nullopt},
      {"48.8567, 2.3508", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    EXIF::ExifGPS gps;
    setCoordinatesFromDegreesMinutesSeconds(gps, c.text);
    ASSERT_EQ(gps.signedLatitude().has_value(), c.latitude.has_value()) << c.text;
    ASSERT_EQ(gps.signedLongitude().has_value(), c.longitude.has_value()) << c.text;
    if (c.latitude) { EXPECT_NEAR(*gps.signedLatitude(), *c.latitude, 1e-12) << c.text; }
    if (c.longitude) { EXPECT_NEAR(*gps.signedLongitude(), *c.longitude, 1e-12) << c.text; }
  }
}

TEST(ON1PositionText, ATextOfAnotherFormKeepsThePositionAlreadyThere) {
  EXIF::ExifGPS gps;
  gps.setLatitude(10.0);
  gps.setLongitude(-20.0);
  gps.altitude = 35;
  setCoordinatesFromDegreesMinutesSeconds(gps, "somewhere in Paris");
  EXPECT_EQ(gps.signedLatitude(), 10.0);
  EXPECT_EQ(gps.signedLongitude(), -20.0);
  EXPECT_EQ(gps.altitude, 35);
}

TEST(SideCarPosition, ON1TextFirstElseBothXMPCoordinates) {
  struct Case {
    std::optional<std::string> on1, longitude, latitude;
    std::optional<double> expectedLatitude, expectedLongitude;
  };
  const Case cases[] = {
      {"48°51'24.12\" N 2°21'3.00\" E", "9E", "9N", kParisLatitude, kParisLongitude},
      // ON1's text wins even when it does not read.
      {"no position", "9E", "9N", std::nullopt, std::nullopt},
      {std::nullopt, "2.35E", "48.85N", 48.85, 2.35},
      {std::nullopt, "2.35W", "48.85S", -48.85, -2.35},
      // XMP's own degrees-and-minutes form, as our folder writer writes it.
      {std::nullopt, "2,21.05E", "48,51.402N", 48 + 51.402 / 60, 2 + 21.05 / 60},
      // A plain decimal, as some writers put it, with its sign for the hemisphere: no digit of it
      // is taken for a letter.
      {std::nullopt, "2.3508", "48.8567", 48.8567, 2.3508},
      {std::nullopt, "-58.3816", "-34.6037", -34.6037, -58.3816},
      {std::nullopt, "151", "-33", -33.0, 151.0},
      // Half a position is none.
      {std::nullopt, "2.35E", std::nullopt, std::nullopt, std::nullopt},
      {std::nullopt, "", "48.85N", std::nullopt, std::nullopt},
      {std::nullopt, " 2.35E", "48.85N", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SideCarValues values;
    values.gpsCoordinate = c.on1;
    values.gpsLongitude = c.longitude;
    values.gpsLatitude = c.latitude;
    const auto gps = sideCarPosition(values);
    const std::string label = c.on1.value_or("-") + " / " + c.longitude.value_or("-") + " " + c.latitude.value_or("-");
    ASSERT_EQ(gps.has_value(), c.expectedLatitude.has_value()) << label;
    if (!gps) continue;
    EXPECT_NEAR(*gps->signedLatitude(), *c.expectedLatitude, 1e-9) << label;
    EXPECT_NEAR(*gps->signedLongitude(), *c.expectedLongitude, 1e-9) << label;
  }
}

TEST(SideCarPosition, TheVersionOfAnON1PhotoCarriesItsPosition) {
  tests::TemporaryFolder folder;
  testing::writeBytes(folder.path() / "walk.jpg", testing::datedJpeg("2021:03:07 10:00:00", std::nullopt));
  testing::writeText(
      folder.path() / "walk.on1",
      R"({"photos":{"P1":{"name":"walk.jpg","type":2,"metadata":{"GPS":"48°51'24.12\" N 2°21'3.00\" E"}},)"
      R"("P2":{"name":"walk.jpg","type":1,"metadata":{"GPS":"1°2'3.50\" S 4°5'6.50\" W"}}}})");
  auto reader = FinderCatalogHelper::make(folder.path().string(), {});
  ASSERT_TRUE(reader);
  reader->load(CatalogLoadingHint::standard);
  auto masters = reader->masters(nullptr);
  ASSERT_EQ(masters.size(), 1u);
  auto versions = reader->versions(*masters.front());
  ASSERT_TRUE(versions);
  ASSERT_EQ(versions->size(), 2u);
  for (const auto& version : *versions) {
    const auto* metadata = dynamic_cast<const FinderFileMetadata*>(version->metadata().get());
    ASSERT_TRUE(metadata && metadata->exif) << version->uuid();
    if (version->uuid() == "P1") {
      ASSERT_TRUE(metadata->exif->gps.signedLatitude());
      EXPECT_NEAR(*metadata->exif->gps.signedLatitude(), kParisLatitude, 1e-12);
      EXPECT_NEAR(*metadata->exif->gps.signedLongitude(), kParisLongitude, 1e-12);
    } else {
      // A virtual copy has a position of its own.
      ASSERT_TRUE(metadata->exif->gps.signedLatitude());
      EXPECT_NEAR(*metadata->exif->gps.signedLatitude(), -(1 + (2 + 3.5 / 60) / 60), 1e-12);
      EXPECT_NEAR(*metadata->exif->gps.signedLongitude(), -(4 + (5 + 6.5 / 60) / 60), 1e-12);
    }
  }
}

}  // namespace
}  // namespace tremoline::kit
