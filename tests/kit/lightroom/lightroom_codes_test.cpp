#include "kit/lightroom/lightroom_codes.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <limits>
#include <utility>
#include <vector>

#include "core/db/database.h"
#include "kit/lightroom/lightroom_dates.h"
#include "kit/lightroom/lightroom_definitions.h"
#include "kit/lightroom/lightroom_records.h"
#include "kit/metadata/metadata_types.h"
#include "support/kit/kit_log_lines.h"
#include "support/scoped_time_zone.h"

namespace tremoline::kit {
namespace {

TEST(LightroomCodes, OrientationCodes) {
  EXPECT_EQ(lrImageOrientationFromRawValue("AB"), LRImageOrientation::AB);
  for (const char* text : {"ab", " AB", "", "XY"}) EXPECT_FALSE(lrImageOrientationFromRawValue(text)) << text;
  EXPECT_EQ(degrees(LRImageOrientation::AD), 270);
  EXPECT_EQ(degrees(LRImageOrientation::CB), 90);
  EXPECT_EQ(exifOrientation(LRImageOrientation::BC), EXIF::EXIFOrientation::RightTop);
  for (int i = 0; i < 8; ++i) {
    const auto code = static_cast<LRImageOrientation>(i);
    EXPECT_EQ(applyingFlip(applyingFlip(code, FlipType::FlipHorizontal), FlipType::FlipHorizontal), code);
    EXPECT_EQ(applyingFlip(applyingFlip(code, FlipType::FlipVertical), FlipType::FlipHorizontal),
              applyingFlip(code, FlipType::FlipBoth));
  }
  // The Lightroom writer folds a flip into the code as the EXIF arithmetic (and the Photos writer) do.
  for (int i = 0; i < 8; ++i)
    for (const auto flip : {FlipType::FlipHorizontal, FlipType::FlipVertical, FlipType::FlipBoth}) {
      const auto code = static_cast<LRImageOrientation>(i);
      EXPECT_EQ(exifOrientation(applyingFlip(code, flip)), flipped(exifOrientation(code), flip))
          << rawValue(code) << " " << description(flip);
    }
  for (const int rotation : {0, 90, 180, 270})
    for (const auto flip : {FlipType::noFlip, FlipType::FlipHorizontal, FlipType::FlipVertical, FlipType::FlipBoth})
      EXPECT_EQ(exifOrientation(applyingFlip(*lrImageOrientationFromRotation(rotation), flip)),
                orientationOf(rotation, flip));
  EXPECT_EQ(applyingFlip(LRImageOrientation::BC, FlipType::FlipHorizontal), LRImageOrientation::AD);
  EXPECT_EQ(applyingFlip(LRImageOrientation::DA, FlipType::FlipHorizontal), LRImageOrientation::CB);
  EXPECT_EQ(lrImageOrientationFromRotation(90), LRImageOrientation::BC);
  EXPECT_EQ(lrImageOrientationFromRotation(-90), LRImageOrientation::AB);
  EXPECT_FALSE(lrImageOrientationFromRotation(std::nullopt));
}

TEST(LightroomCodes, FormatsCollectionsAndVersions) {
  EXPECT_EQ(imageTypeFromLightroomFileFormat(std::string("HEIC")), ImageType::HEIC);
  EXPECT_EQ(imageTypeFromLightroomFileFormat(std::string("VIDEO")), ImageType::Unknown);
  // Catalog text is compared, never taken as a pattern.
  EXPECT_EQ(imageTypeFromLightroomFileFormat(std::string(".*")), ImageType::Unknown);
  EXPECT_EQ(imageTypeFromLightroomFileFormat(std::nullopt), ImageType::Unknown);
  EXPECT_EQ(lightroomFileFormat(ImageType::PDF), "unset");
  EXPECT_EQ(lightroomVignetteStyle(VignettingType::PaintOverlay), 3);
  EXPECT_EQ(lrCollectionTypeFromRawValue("com.adobe.ag.library.group"), LRCollectionType::CollectionSet);
  EXPECT_FALSE(lrCollectionTypeFromRawValue("com.adobe.ag.library.other"));

  EXPECT_EQ(lightroomDatabaseVersion("1100000"), SemanticVersion(11, 0, 0));
  EXPECT_EQ(lightroomDatabaseVersion("120001"), SemanticVersion(12, 0, 1));
  EXPECT_EQ(lightroomDatabaseVersion("13"), SemanticVersion(13, 13, 13));
  EXPECT_FALSE(lightroomDatabaseVersion(""));
  EXPECT_FALSE(lightroomDatabaseVersion("AB00025"));
  const auto partial = lightroomDatabaseVersion("13xx025");
  ASSERT_TRUE(partial);
  EXPECT_FALSE(partial->minor.has_value());
  EXPECT_EQ(partial->patch, 25);
  EXPECT_FALSE(lightroomDatabaseVersion("-1"));

  EXPECT_EQ(pyramidPreviewRelativePath("0A1B2C3D", "ff"), "0/0A1B/0A1B2C3D-ff.lrprev");
  EXPECT_EQ(pyramidPreviewRelativePath("X", "d"), "X/X/X-d.lrprev");
  // Catalog text that is no single name names no pyramid.
  const std::vector<std::pair<std::string, std::string>> notNames = {
      {"/elsewhere/OTHER", "d"}, {"/", "d"}, {"..", "d"}, {".", "d"}, {"", "d"}, {"0A1B", "../../x"}, {"0A1B", ""}};
  for (const auto& [uuid, digest] : notNames) {
    EXPECT_FALSE(pyramidPreviewRelativePath(uuid, digest)) << uuid << " " << digest;
  }
}

// A clip's moments are catalog text: a damaged one reads as no moment, never as a wrong one, and
// one read is written back as Lightroom stored it.
TEST(LightroomCodes, VideoTimes) {
  const struct {
    const char* text;
    std::optional<VideoTime> time;
  } cases[] = {
      {"0000000000000000/0000000000000001", VideoTime{0, 1}},
      {"0000000000001518/0000000000000258", VideoTime{5400, 600}},
      {"00000000000A4CB8/0000000000015F90", VideoTime{0xa4cb8, 90000}},
      {"0000000000000258/0000000000000000", std::nullopt},
      {"-000000000000258/0000000000000258", std::nullopt},
      {"0000000000000258/+000000000000258", std::nullopt},
      {"0000000000000258 0000000000000258", std::nullopt},
      {"0000000000000258/", std::nullopt},
      {"12.5", std::nullopt},
      {"ffffffffffffffffff/0000000000000001", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(videoTimeFromLightroomText(c.text), c.time);
  }
  EXPECT_EQ(lightroomVideoTimeText({5400, 600}), "0000000000001518/0000000000000258");
  EXPECT_DOUBLE_EQ(VideoTime({5400, 600}).seconds(), 9.0);
}

TEST(LightroomRecords, RequiredColumnsAndPositions) {
  auto db = core::db::Database::inMemory();
  db.execute(
      "CREATE TABLE t (a, b, c, d, e); INSERT INTO t VALUES (7, 'U', '/p/', 'n', NULL);"
      "CREATE TABLE s (id_local, image, croppedHeight, croppedWidth, digest, fileHeight, fileWidth, grayscale, "
      "hasDevelopAdjustments, text); INSERT INTO s (id_local, image, grayscale) VALUES (1, 2, 2);"
      "CREATE TABLE f (id_local, id_global, baseName, fileExtension, originalFilename, folder);"
      "INSERT INTO f VALUES (1, 'G', 'b', 'jpg', 'b.jpg', 3);");
  const auto root = AgLibraryRootFolder::decode(*db.fetchOne("SELECT * FROM t"));
  EXPECT_EQ(root.id_local, 7);
  EXPECT_EQ(root.absolutePath, "/p/");
  EXPECT_FALSE(root.relativePathFromCatalog);
  EXPECT_THROW(AgLibraryRootFolder::decode(*db.fetchOne("SELECT a, b, c, d FROM t")), LightroomRecordError);
  const auto develop = Adobe_imageDevelopSettings::decode(*db.fetchOne("SELECT * FROM s"));
  EXPECT_EQ(develop.grayscale, true);
  EXPECT_FALSE(develop.text);
  // The extension comes from the column "extension" only.
  EXPECT_THROW(AgLibraryFile::decode(*db.fetchOne("SELECT * FROM f")), LightroomRecordError);
  try {
    AgLibraryFolder::decode(
        *db.fetchOne("SELECT 1 AS id_local, 'G' AS id_global, NULL AS pathFromRoot, 2 AS rootFolder"));
    FAIL();
  } catch (const LightroomRecordError& error) {
    EXPECT_EQ(error.table(), "AgLibraryFolder");
    EXPECT_EQ(error.column(), "pathFromRoot");
  }
  // A missing interned table gives an empty index, the others still work; the failure is logged.
  testing::KitLogLines log;
  EXPECT_TRUE(createIndex(db, "AgInternedIptcJobIdentifier").empty());
  EXPECT_TRUE(log.has(platform::LogLevel::error,
                      {"Failed to built the index of KespCatalogKit.AgInternedIptcJobIdentifier because of error: "}))
      << log.all();
}

TEST(LightroomRecords, FaceRegionsFromDetectedFacesAndBack) {
  struct Case {
    int rotation;
    core::CGRect rect;
    const char* code;
  };
  for (const auto& c : std::vector<Case>{{0, {0.25, 0.5, 0.25, 0.125}, "AB"},
                                         {180, {0.5, 0.375, 0.25, 0.125}, "CD"},
                                         {45, {0.25, 0.5, 0.25, 0.125}, "AB"}}) {
    const LightroomDetectedFace face("V", "P", c.rect, c.rotation);
    const auto region = AgLibraryFace::make(3, std::nullopt, face, 9);
    EXPECT_FLOAT_EQ(region.tl_x, 0.25f) << c.rotation;
    EXPECT_FLOAT_EQ(region.tl_y, 0.375f) << c.rotation;
    EXPECT_FLOAT_EQ(region.tr_x, 0.5f) << c.rotation;
    EXPECT_FLOAT_EQ(region.br_y, 0.5f) << c.rotation;
    EXPECT_EQ(region.imageOrientation, c.code) << c.rotation;
    EXPECT_EQ(region.orientation, c.rotation);
    EXPECT_EQ(region.image, 9);
  }
  // Written with its NULLs, read back by position in the order of its selection.
  auto db = core::db::Database::inMemory();
  std::string columns, marks;
  for (const auto& column : AgLibraryFace::databaseSelection()) {
    columns += (columns.empty() ? "" : ", ") + column;
    marks += marks.empty() ? "?" : ", ?";
  }
  db.execute("CREATE TABLE AgLibraryFace (" + columns + ")");
  const auto region =
      AgLibraryFace::make(3, std::nullopt, LightroomDetectedFace("V", "P", {0.25, 0.5, 0.25, 0.125}, 90), 9);
  core::db::StatementArguments arguments;
  for (const auto& [column, value] : region.encoded()) arguments.append(value);
  db.execute("INSERT INTO AgLibraryFace (" + columns + ") VALUES (" + marks + ")", arguments);
  EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM AgLibraryFace WHERE cluster IS NULL AND ignored IS NULL "
                                        "AND propertiesCache IS NULL AND skipSuggestion IS NULL"),
            1);
  const auto back = AgLibraryFace::decode(*db.fetchOne("SELECT " + columns + " FROM AgLibraryFace"));
  EXPECT_EQ(back.imageOrientation, "BC");
  EXPECT_FLOAT_EQ(back.bl_y, region.bl_y);
  EXPECT_EQ(AgLibraryImageFaceProcessHistory::databaseTableName, "Adobe_libraryImageFaceProcessHistory");
  EXPECT_EQ(AgLibraryImageFaceProcessHistory::databaseSelection().front(), "id_local");
  EXPECT_EQ(AgLibraryImageFaceProcessHistory::databaseSelection().back(), "userTouched");
}

TEST(LightroomDates, CaptureTimesAreLocalWallClockTimes) {
  namespace q = lightroom_detail;
  const auto seconds = [](const std::optional<q::Date>& date) {
    return std::chrono::duration_cast<std::chrono::seconds>(date->time_since_epoch()).count();
  };
  {
    tests::ScopedTimeZone zone("Europe/Berlin");
    EXPECT_EQ(seconds(q::asLocalWallClock(*q::sqliteDate(std::string_view("2019-06-22T14:05:31")))), 1561205131);
  }
  EXPECT_EQ(seconds(q::sqliteDate(std::string_view("2020-03-01 10:00:00"))), 1583056800);
  EXPECT_EQ(seconds(q::sqliteDate(std::string_view("2020-03-01T12:00:00+02:00"))), 1583056800);
  EXPECT_FALSE(q::sqliteDate(std::string_view("yesterday")));
  EXPECT_FALSE(q::sqliteDate(core::db::DatabaseValue()));
  EXPECT_EQ(seconds(q::sqliteDate(core::db::DatabaseValue(std::int64_t{86400}))), 86400);
  // Seconds whose milliseconds no 64-bit count holds are no date (another tool's or a damaged row).
  for (const auto huge : {std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min(),
                          std::int64_t{20'000'000'000'000}}) {
    EXPECT_FALSE(q::sqliteDate(core::db::DatabaseValue(huge))) << huge;
    EXPECT_FALSE(q::captureTime(core::db::DatabaseValue(huge))) << huge;
  }
  // Beyond the year 2262 a date no longer holds the instant: a camera clock set to 9999 or seconds
  // stored as milliseconds are no date, not one the overflowing clock makes up.
  const core::db::DatabaseValue farOff[] = {
      core::db::DatabaseValue(std::string("9999-12-31T23:59:59")),
      core::db::DatabaseValue(std::string("3000-01-01 00:00:00+01:00")),
      core::db::DatabaseValue(std::int64_t{100'000'000'000}),
      core::db::DatabaseValue(-1e11),
  };
  for (const auto& value : farOff) {
    SCOPED_TRACE(value.description());
    EXPECT_FALSE(q::sqliteDate(value));
    EXPECT_FALSE(q::captureTime(value));
  }
  EXPECT_FALSE(q::referenceDateFromReal(core::db::DatabaseValue(1e11)));
  EXPECT_FALSE(q::dateFromJulianDay(5373484.5)) << "the first day of the year 10000";
  // Julian day 2458909.916666... is 2020-03-01 10:00:00 UTC.
  EXPECT_EQ(seconds(q::dateFromJulianDay(2458909.9166666665)), 1583056800);
  EXPECT_FALSE(q::referenceDateFromReal(core::db::DatabaseValue(std::int64_t{5})));
  EXPECT_EQ(seconds(q::referenceDateFromReal(core::db::DatabaseValue(86400.0))), 978307200 + 86400);
}

// On the nights the clocks change, a wall clock near the change keeps its digits: the zone's offset is
// the one at that wall clock, not at the instant its digits name in UTC.
TEST(LightroomDates, CaptureTimesNearAChangeOfTheClocksKeepTheirWallClock) {
  namespace q = lightroom_detail;
  struct Case {
    const char* zone;
    const char* text;
    const char* wallClock;
  };
  const Case cases[] = {
      {"America/Chicago", "2021-03-14T03:30:00", "2021-03-14T03:30:00"},
      {"America/Chicago", "2021-03-14T05:10:00.5-05:00", "2021-03-14T05:10:00"},
      {"America/Chicago", "2021-11-07T04:00:00", "2021-11-07T04:00:00"},
      {"America/Chicago", "2021-11-07T06:45:00-06:00", "2021-11-07T06:45:00"},
      {"Europe/Berlin", "2023-03-26T01:30:00", "2023-03-26T01:30:00"},
      {"Europe/Berlin", "2023-03-26T00:15:00+01:00", "2023-03-26T00:15:00"},
      {"Asia/Tokyo", "1965-07-04T23:30:00+09:00", "1965-07-04T23:30:00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " in " + c.zone);
    tests::ScopedTimeZone zone(c.zone);
    const auto captured = q::captureTime(core::db::DatabaseValue(std::string(c.text)));
    ASSERT_TRUE(captured);
    EXPECT_EQ(wallClockText(captured->date, std::nullopt, false), c.wallClock);
  }
}

// Other tools write capture times with a colonless or hours-only offset or in EXIF's own form: each says one
// instant plainly. A text that says none is no date (the reading names it).
TEST(LightroomDates, CaptureTimesOfOtherWritersReadWhenUnambiguous) {
  namespace q = lightroom_detail;
  struct Case {
    const char* text;
    std::optional<std::int64_t> utcSeconds;
    std::optional<int> offset;
  };
  const Case cases[] = {
      {"2019-05-04T10:11:12+0100", 1556961072, 3600},
      {"2019-05-04T10:11:12-0530", 1556984472, -19800},
      {"2019-05-04T10:11:12.25+01:00", 1556961072, 3600},
      {"2019:05:04 10:11:12", 1556964672, std::nullopt},
      {"2019:05:04 10:11:12+01:00", 1556961072, 3600},
      {"2019:05:04 10:11:12+0100", 1556961072, 3600},
      {"2019-05-04T10:11:12+01", 1556961072, 3600},
      {"2019-05-04T10:11:12-05", 1556982672, -18000},
      {"2019-05-04T10:11:12+1", std::nullopt, std::nullopt},
      {"2019-05-04T10:11:12+01:0", std::nullopt, std::nullopt},
      {"2019-05-04T10:11:12+2500", std::nullopt, std::nullopt},
      {"2019:05-04 10:11:12", std::nullopt, std::nullopt},
      {"04.05.2019 10:11:12", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto date = q::sqliteDate(std::string_view(c.text));
    const auto captured = q::captureTime(core::db::DatabaseValue(std::string(c.text)));
    ASSERT_EQ(date.has_value(), c.utcSeconds.has_value());
    ASSERT_EQ(captured.has_value(), c.utcSeconds.has_value());
    if (!date) continue;
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(date->time_since_epoch()).count(), *c.utcSeconds);
    EXPECT_EQ(captured->utcOffset, c.offset);
  }
}

// A stored rating is the catalog's own number: its description names at most five stars, and one
// far out of range does not make a text of its size.
TEST(LightroomPhotoMetadataText, DescribesAtMostFiveStars) {
  const LightroomCatalogMetadataValuesHelper helper;
  const struct {
    std::optional<std::int64_t> rating;
    int stars;
  } cases[] = {{-1, 0}, {0, 0}, {3, 3}, {5, 5}, {6, 5}, {1000, 5}, {5'000'000'003, 5}, {std::nullopt, -1}};
  for (const auto& c : cases) {
    std::string expected = c.stars < 0 ? "Unrated" : "";
    for (int i = 0; i < c.stars; ++i) expected += "\u272A";
    const LightroomPhotoMetadata metadata(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, helper,
                                          std::nullopt, std::nullopt, c.rating);
    const auto text = metadata.description();
    EXPECT_EQ(text.substr(text.rfind("Rating: ") + 8), expected) << c.rating.value_or(-99);
  }
}

}  // namespace
}  // namespace tremoline::kit
