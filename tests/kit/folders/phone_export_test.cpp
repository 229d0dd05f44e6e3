// A phone's own export: its movies record when they were taken only inside the files.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "kit/folders/finder_catalog_helper.h"
#include "kit/lightroom/creator/lightroom_catalog_creator.h"
#include "kit/metadata/metadata_types.h"
#include "kit/reader/catalog_helper_factory.h"
#include "kit/reader/catalog_listing.h"
#include "support/image_fixtures.h"
#include "support/kit/folder_fixture.h"
#include "support/kit/iphone_export_fixture.h"
#include "support/kit/metadata/metadata_fixtures.h"
#include "support/scoped_time_zone.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

// "<wall clock><offset>" of each video, by file name.
std::map<std::string, std::string> videoTimes(const std::shared_ptr<CatalogHelper>& reader) {
  std::map<std::string, std::string> times;
  auto* videos = capability<HasVideos>(reader.get());
  if (!videos) return times;
  for (const auto& video : videos->videos(nullptr)) {
    const auto path = video->videoPath();
    const auto date = video->captureDate();
    times[path ? fs::path(*path).filename().string() : video->uuid()] =
        date ? wallClockText(*date, video->captureDateOffset(), true) : "undated";
  }
  return times;
}

// Apple's creation date holds the wall clock with its offset, whatever the zone of the machine
// reading it; a sidecar's time, set by the user, comes first. A movie header holds the instant in
// UTC alone (11:30 UTC here): it names no zone, so it shows on the reading machine's clock.
std::map<std::string, std::string> taken(const char* headerTime) {
  return {{"IMG_0001.MOV", "2023-07-15T12:00:00+02:00"},
          {"IMG_0002.MOV", "2023-07-15T21:30:00-07:00"},
          {"IMG_0003.MOV", "2023-07-15T09:15:00+02:00"},
          {"VID_20230715_133000.mp4", headerTime}};
}

TEST(PhoneExport, AMovieIsDatedByTheTimeItsFileRecords) {
  tests::TemporaryFolder folder;
  testing::buildPhoneExport(folder.path() / "iPhone");
  const std::pair<const char*, const char*> zones[] = {{"UTC", "2023-07-15T11:30:00"},
                                                       {"America/New_York", "2023-07-15T07:30:00"},
                                                       {"Asia/Tokyo", "2023-07-15T20:30:00"}};
  for (const auto& [zone, headerTime] : zones) {
    SCOPED_TRACE(zone);
    const tests::ScopedTimeZone scoped(zone);
    auto reader = FinderCatalogHelper::make((folder.path() / "iPhone").string(), {});
    reader->load(CatalogLoadingHint::standard);
    EXPECT_EQ(videoTimes(reader), taken(headerTime));
  }
}

// A phone's export in `folder`, converted into a Lightroom catalog beside it with its files copied.
auto phoneExportIntoLightroom(const fs::path& folder) {
  testing::buildPhoneExport(folder / "iPhone");
  LightroomCatalogCreatorOptions options("Phone", LRLibraryVersion::v12, (folder / "out").string());
  options._copyReferencedMasterFiles = true;
  return convertIntoLightroom(CatalogHelperFactory::getCatalogHelper((folder / "iPhone").string(), {}), options);
}

// The time reaches a catalog that records it.
TEST(PhoneExport, AMoviesTimeReachesLightroom) {
  const tests::ScopedTimeZone scoped("Europe/Berlin");
  tests::TemporaryFolder folder;
  const auto outcome = phoneExportIntoLightroom(folder.path());
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.catalogPath);
  auto written = CatalogHelperFactory::getCatalogHelper(*outcome.catalogPath, {});
  ASSERT_TRUE(written);
  written->load(CatalogLoadingHint::standard);
  EXPECT_EQ(videoTimes(written), taken("2023-07-15T13:30:00"));
}

// "field=value ..." of the listed fields of each video, by file name.
std::map<std::string, std::string> videoFields(const std::shared_ptr<CatalogHelper>& reader) {
  static const char* const names[] = {"title",    "caption",   "rating", "label", "keywords",
                                      "latitude", "longitude", "make",   "camera"};
  std::map<std::string, std::string> fields;
  const auto listing = catalogListing(reader, {"videos"});
  for (const auto& row : listing.section("videos")->rows) {
    std::string text;
    for (const char* name : names) {
      const auto* field = row.field(name);
      text += std::string(text.empty() ? "" : " ") + name + "=" + (field ? listingValueText(field->value) : "?");
    }
    const auto* path = row.field("path");
    fields[path ? fs::path(listingValueText(path->value)).filename().string() : row.key] = text;
  }
  return fields;
}

// What a phone, Photos, Lightroom or exiftool wrote into the movie itself: Apple's keys, the
// user-data position and the movie's XMP; a sidecar's values go over the file's.
TEST(PhoneExport, AMoviesOwnMetadataIsReadAndReachesLightroom) {
  tests::TemporaryFolder folder;
  const auto outcome = phoneExportIntoLightroom(folder.path());
  const std::map<std::string, std::string> expected = {
      {"IMG_0001.MOV",
       "title=null caption=null rating=null label=clear keywords=[] latitude=null longitude=null make=null "
       "camera=null"},
      {"IMG_0002.MOV",
       "title=東京タワーの夜 caption=\"Evening walk\" rating=null label=clear keywords=[] "
       "latitude=35.6586 longitude=139.7454 make=Apple camera=\"iPhone 14 Pro\""},
      {"IMG_0003.MOV",
       "title=\"Set in Lightroom\" caption=null rating=2 label=clear keywords=[] latitude=null longitude=null "
       "make=null camera=null"},
      {"VID_20230715_133000.mp4",
       "title=Harbour caption=Ferry rating=4 label=green "
       "keywords=[Places|Sydney] latitude=-33.8568 longitude=151.2153 make=null camera=null"}};
  auto source = CatalogHelperFactory::getCatalogHelper((folder.path() / "iPhone").string(), {});
  ASSERT_TRUE(source && source->load(CatalogLoadingHint::standard));
  EXPECT_EQ(videoFields(source), expected);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.catalogPath);
  auto written = CatalogHelperFactory::getCatalogHelper(*outcome.catalogPath, {});
  ASSERT_TRUE(written && written->load(CatalogLoadingHint::standard));
  // Lightroom records no rating as 0.
  auto inLightroom = expected;
  for (auto& [name, text] : inLightroom)
    if (const auto at = text.find("rating=null"); at != std::string::npos) text.replace(at, 11, "rating=0");
  EXPECT_EQ(videoFields(written), inLightroom);
}

// A Live Photo's motion stays beside its still, under its name, and counts with it; a clip of its
// own goes with the videos.
TEST(PhoneExport, ALivePhotosMotionStaysBesideItsStill) {
  tests::TemporaryFolder folder;
  const auto outcome = phoneExportIntoLightroom(folder.path());
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.result);
  EXPECT_EQ(outcome.result->masterCount().expected, 1);
  EXPECT_EQ(outcome.result->videoCount().expected, 3);
  auto written = CatalogHelperFactory::getCatalogHelper(*outcome.catalogPath, {});
  ASSERT_TRUE(written);
  written->load(CatalogLoadingHint::standard);
  std::map<std::string, std::string> folders;
  if (auto* masters = capability<HasMasters>(written.get()))
    for (const auto& master : masters->masters(nullptr))
      folders[fs::path(*master->masterPath()).filename().string()] =
          fs::path(*master->masterPath()).parent_path().string();
  if (auto* videos = capability<HasVideos>(written.get()))
    for (const auto& video : videos->videos(nullptr))
      folders[fs::path(*video->videoPath()).filename().string()] = fs::path(*video->videoPath()).parent_path().string();
  ASSERT_EQ(folders.size(), 5u) << ::testing::PrintToString(folders);
  EXPECT_EQ(folders["IMG_0001.MOV"], folders["IMG_0001.HEIC"]);
  EXPECT_NE(folders["IMG_0002.MOV"], folders["IMG_0001.HEIC"]);
}

// A Live Photo's motion runs a few seconds: a longer clip under a photo's name is a video of its own,
// which a destination must not fold into the photo as its motion.
TEST(PhoneExport, AClipLongerThanAMotionIsNoStillsMotion) {
  tests::TemporaryFolder folder;
  const auto camera = folder.path() / "Camera";
  fs::create_directories(camera);
  for (const char* still : {"IMG_0001.JPG", "IMG_0002.JPG"})
    testing::writeBytes(camera / still, testing::datedJpeg("2023:07:15 12:00:00", std::nullopt));
  ASSERT_TRUE(test::writeRotatedMP4((camera / "IMG_0001.MOV").string(), 32, 24, 0, 30));
  ASSERT_TRUE(test::writeRotatedMP4((camera / "IMG_0002.MOV").string(), 32, 24, 0, 250));
  auto reader = FinderCatalogHelper::make(camera.string(), {});
  reader->load(CatalogLoadingHint::standard);
  std::map<std::string, bool> paired;
  for (const auto& video : reader->videos(nullptr)) {
    const auto* ofStill = dynamic_cast<const VideoOfStill*>(video.get());
    ASSERT_TRUE(ofStill && video->duration());
    paired[fs::path(*video->videoPath()).filename().string()] = ofStill->stillMasterUuid().has_value();
  }
  EXPECT_EQ(paired, (std::map<std::string, bool>{{"IMG_0001.MOV", true}, {"IMG_0002.MOV", false}}));
}

// A camera whose clock was never set counts from the movie header's epoch (1904) or from 1970:
// such a time dates nothing, and the report names the clip. A header of 0 records no time at all.
TEST(PhoneExport, AMovieFromAClockNeverSetIsUndatedAndReported) {
  const tests::ScopedTimeZone scoped("Europe/Berlin");
  tests::TemporaryFolder folder;
  const struct {
    const char* name;
    const char* headerTime;
    const char* taken;
    bool reported;
  } cases[] = {{"MOV_0001.mp4", "1970:01:01 00:00:00Z", "undated", true},
               {"MOV_0002.mp4", "1904:01:01 00:10:00Z", "undated", true},
               {"MOV_0003.mp4", nullptr, "undated", false},
               {"MOV_0004.mp4", "1971:03:01 10:00:00Z", "1971-03-01T11:00:00", false}};
  const auto camera = folder.path() / "Camera";
  fs::create_directories(camera);
  for (const auto& item : cases) {
    const auto path = camera / item.name;
    // The muxer leaves the header's time 0 unless told one.
    ASSERT_TRUE(test::writeRotatedMP4(path.string(), 32, 24, 0, 5));
    if (!item.headerTime) continue;
    const auto [status, output] =
        test::runProgram({"exiftool", "-q", "-q", "-m", "-overwrite_original", "-api", "QuickTimeUTC=1",
                          std::string("-QuickTime:CreateDate=") + item.headerTime, path.string()});
    ASSERT_EQ(status, 0) << output;
  }
  auto reader = FinderCatalogHelper::make(camera.string(), {});
  reader->load(CatalogLoadingHint::standard);
  const auto times = videoTimes(reader);
  std::map<std::string, std::string> losses;
  for (const auto& loss : reader->readingLosses()) {
    EXPECT_EQ(loss.object, CatalogObjectProxy::Case::videoVersion);
    losses[loss.objectId] = loss.message;
  }
  for (const auto& item : cases) {
    SCOPED_TRACE(item.name);
    EXPECT_EQ(times.at(item.name), item.taken);
    ASSERT_EQ(losses.count(item.name), item.reported ? 1u : 0u);
    if (item.reported) {
      EXPECT_NE(losses[item.name].find("camera clock never set"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace tremoline::kit
