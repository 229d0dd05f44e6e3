// A takeout's "photoTakenTime" is a UTC instant: it reaches sidecars and Lightroom as the wall clock
// at the photo's own EXIF offset; for a file that records a time but no offset, at the offset that
// time lies from the instant; else as UTC with "+00:00".

#include <gtest/gtest.h>
#include <time.h>

#include <chrono>
#include <cstdlib>
#include <exiv2/exiv2.hpp>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "core/db/database.h"
#include "core/imaging/exiv2_setup.h"
#include "kit/folders/folders_catalog_creator.h"
#include "kit/lightroom/creator/lightroom_catalog_creator.h"
#include "kit/metadata/exiv/exiv_lib.h"
#include "kit/metadata/metadata_types.h"
#include "kit/metadata/xmp_file.h"
#include "kit/reader/catalog_helper_factory.h"
#include "kit/reader/reading_losses.h"
#include "support/image_fixtures.h"
#include "support/kit/folder_fixture.h"
#include "support/kit/metadata/metadata_fixtures.h"
#include "support/kit/takeout_fixture.h"
#include "support/scoped_time_zone.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

// A JPEG whose EXIF says when it was taken, with one more EXIF value beside it.
void writeJpegWithExif(const fs::path& path, const std::string& dateTimeOriginal, const std::string& key,
                       const std::string& value) {
  testing::writeBytes(path, testing::datedJpeg(dateTimeOriginal, std::nullopt));
  core::ensureExiv2();
  auto image = Exiv2::ImageFactory::open(path.string());
  image->readMetadata();
  auto exif = image->exifData();
  exif[key] = value;
  image->setExifData(exif);
  image->writeMetadata();
}

// A JPEG whose EXIF says when, and at which offset, it was taken.
void writeJpegWithOffset(const fs::path& path, const std::string& dateTimeOriginal, const std::string& offset) {
  writeJpegWithExif(path, dateTimeOriginal, "Exif.Photo.OffsetTimeOriginal", offset);
}

std::string photoJson(const std::string& title, const std::string& taken, const std::string& uploaded) {
  return "{\"title\": \"" + title + "\", \"description\": \"\", \"photoTakenTime\": {\"timestamp\": \"" + taken +
         "\", \"formatted\": \"x\"}, \"creationTime\": {\"timestamp\": \"" + uploaded + "\", \"formatted\": \"x\"}}\n";
}

class TakeoutTimes : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::writeTakeoutText(folder.path() / "Takeout" / "archive_browser.html", "<html></html>");
    const fs::path photos = folder.path() / "Takeout" / "Google Photos" / "Photos from 2020";
    // Taken 2020-09-13 23:26:40 UTC, uploaded a year later.
    writeJpegWithOffset(photos / "Zurich.jpg", "2020:09:14 01:26:40", "+02:00");
    testing::writeTakeoutText(photos / "Zurich.jpg.json", photoJson("Zurich.jpg", "1600039600", "1631575600"));
    testing::writeBytes(photos / "Plain.jpg", testing::datedJpeg(std::nullopt, std::nullopt));
    testing::writeTakeoutText(photos / "Plain.jpg.json", photoJson("Plain.jpg", "1600039600", "1631575600"));
    // A camera's clock without an offset, which Google read at +02:00; and one whose time was
    // changed in Google Photos by minutes, no offset apart from the file's.
    testing::writeBytes(photos / "Camera.jpg", testing::datedJpeg("2020:09:14 01:26:40", std::nullopt));
    testing::writeTakeoutText(photos / "Camera.jpg.json", photoJson("Camera.jpg", "1600039600", "1631575600"));
    testing::writeBytes(photos / "Changed.jpg", testing::datedJpeg("2020:09:14 01:26:40", std::nullopt));
    testing::writeTakeoutText(photos / "Changed.jpg.json", photoJson("Changed.jpg", "1600040834", "1631575600"));
  }

  std::shared_ptr<CatalogHelper> reader() const {
    return CatalogHelperFactory::getCatalogHelper((folder.path() / "Takeout").string(), CatalogHelperConfiguration{});
  }

  tests::TemporaryFolder folder;

 private:
  // New York is behind both offsets: a taken time written as local time moves to another day.
  tests::ScopedTimeZone zone_{"America/New_York"};
};

TEST_F(TakeoutTimes, SidecarsAndDayFoldersFollowTheTakenTimeAtTheFilesOffset) {
  auto source = reader();
  ASSERT_TRUE(source);
  FoldersCatalogCreatorOptions options("Out", (folder.path() / "dest").string(), FolderLayoutType::YearMonthDay);
  options.copyReferencedMasterFiles_ = true;
  options.exportSidecarXMP_ = true;
  const auto outcome = convertIntoFolders(source, options);
  ASSERT_TRUE(outcome.result);
  ASSERT_FALSE(outcome.error);

  const fs::path masters = folder.path() / "dest" / "Out" / "Masters";
  struct Expected {
    fs::path sidecar;
    const char* date;
  };
  const Expected expected[] = {
      {masters / "2020" / "09" / "14" / "Zurich.xmp", "2020-09-14T01:26:40+02:00"},
      {masters / "2020" / "09" / "13" / "Plain.xmp", "2020-09-13T23:26:40+00:00"},
      {masters / "2020" / "09" / "14" / "Camera.xmp", "2020-09-14T01:26:40+02:00"},
      {masters / "2020" / "09" / "13" / "Changed.xmp", "2020-09-13T23:47:14+00:00"},
  };
  for (const auto& e : expected) {
    auto xmp = XMPFile::fromFile(e.sidecar.string());
    ASSERT_TRUE(xmp) << ::testing::PrintToString(testing::treeListing(masters));
    // The upload time ("creationTime") is no capture date.
    EXPECT_EQ(xmp->value("exif:DateTimeOriginal"), e.date) << e.sidecar;
    EXPECT_EQ(xmp->value("photoshop:DateCreated"), e.date) << e.sidecar;
    EXPECT_EQ(xmp->value("xmp:CreateDate"), e.date) << e.sidecar;
  }
}

TEST_F(TakeoutTimes, LightroomCaptureTimesCarryTheOffset) {
  LightroomCatalogCreatorOptions options("Converted", LRLibraryVersion::v12, (folder.path() / "out").string());
  const auto outcome = convertIntoLightroom(reader(), options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.catalogPath);
  core::db::Database db(*outcome.catalogPath);
  std::map<std::string, std::string> captureTimes;
  for (const auto& row : db.fetchAll("SELECT f.baseName, i.captureTime FROM Adobe_images i JOIN AgLibraryFile f ON "
                                     "f.id_local = i.rootFile")) {
    captureTimes[row.require<std::string>("baseName")] = row.require<std::string>("captureTime");
  }
  EXPECT_EQ(captureTimes, (std::map<std::string, std::string>{{"Zurich", "2020-09-14T01:26:40+02:00"},
                                                              {"Plain", "2020-09-13T23:26:40+00:00"},
                                                              {"Camera", "2020-09-14T01:26:40+02:00"},
                                                              {"Changed", "2020-09-13T23:47:14+00:00"}}));
}

// The offset comes from the properties the reader read already: the same the file's own EXIF gives
// when read again for it alone, whichever of its two tags holds it; a file without one (taken
// 01:26:40, 23:26:40 UTC by the takeout) is two hours east.
TEST(TakeoutOffsets, TheReadPropertiesGiveTheOffsetOfTheFile) {
  tests::TemporaryFolder folder;
  testing::writeTakeoutText(folder.path() / "archive_browser.html", "<html></html>");
  const fs::path photos = folder.path() / "Google Photos" / "Photos from 2020";
  struct Case {
    std::string name;
    std::map<std::string, std::string> tags;
    int offset;
  };
  const std::vector<Case> cases = {
      {"original", {{"Exif.Photo.OffsetTimeOriginal", "+02:00"}, {"Exif.Photo.OffsetTime", "+05:00"}}, 7200},
      {"digitized", {{"Exif.Photo.OffsetTime", "-03:30"}}, -12600},
      {"unreadable", {{"Exif.Photo.OffsetTimeOriginal", "soon"}, {"Exif.Photo.OffsetTime", "+01:00"}}, 3600},
      {"none", {}, 7200},
  };
  core::ensureExiv2();
  for (const auto& c : cases) {
    const fs::path path = photos / (c.name + ".jpg");
    testing::writeBytes(path, testing::datedJpeg("2020:09:14 01:26:40", std::nullopt));
    auto image = Exiv2::ImageFactory::open(path.string());
    image->readMetadata();
    auto exif = image->exifData();
    for (const auto& [key, value] : c.tags) exif[key] = value;
    image->setExifData(exif);
    image->writeMetadata();
    testing::writeTakeoutText(photos / (c.name + ".jpg.json"), photoJson(c.name + ".jpg", "1600039600", "1631575600"));
  }
  auto reader = CatalogHelperFactory::getCatalogHelper(folder.path().string(), CatalogHelperConfiguration{});
  ASSERT_TRUE(reader && reader->load(CatalogLoadingHint::standard));
  auto* masters = capability<HasMasters>(reader.get());
  ASSERT_TRUE(masters);
  std::map<std::string, int> offsets;
  for (const auto& master : masters->masters(nullptr)) {
    const auto path = *master->masterPath();
    if (const auto recorded = ExivLib().readCaptureTimeOffsetFrom(path)) {
      EXPECT_EQ(master->captureDateOffset(), *recorded) << path;
    }
    offsets[fs::path(path).stem().string()] = master->captureDateOffset().value_or(-1);
  }
  for (const auto& c : cases) EXPECT_EQ(offsets[c.name], c.offset) << c.name;
}

// Phones record the fraction of a second beside the clock; the takeout's instant is whole seconds.
// The fraction must not hide the offset: the photo shows 01:26:40 at +02:00, not 23:26:40 UTC; and
// the photo keeps its fraction, which orders a burst's shots of one second.
TEST(TakeoutOffsets, AClockWithAFractionOfASecondGivesItsOffsetAndKeepsItsFraction) {
  tests::TemporaryFolder folder;
  testing::writeTakeoutText(folder.path() / "archive_browser.html", "<html></html>");
  const fs::path photos = folder.path() / "Google Photos" / "Photos from 2020";
  const std::vector<std::string> fractions = {"345", "845", "5"};
  for (const auto& fraction : fractions) {
    writeJpegWithExif(photos / ("sub" + fraction + ".jpg"), "2020:09:14 01:26:40", "Exif.Photo.SubSecTimeOriginal",
                      fraction);
    testing::writeTakeoutText(photos / ("sub" + fraction + ".jpg.json"),
                              photoJson("sub" + fraction + ".jpg", "1600039600", "1631575600"));
  }
  auto reader = CatalogHelperFactory::getCatalogHelper(folder.path().string(), CatalogHelperConfiguration{});
  ASSERT_TRUE(reader && reader->load(CatalogLoadingHint::standard));
  auto* masters = capability<HasMasters>(reader.get());
  ASSERT_TRUE(masters);
  const auto taken = std::chrono::system_clock::time_point(std::chrono::seconds(1600039600));
  std::size_t seen = 0;
  for (const auto& master : masters->masters(nullptr)) {
    ++seen;
    const auto name = fs::path(*master->masterPath()).filename().string();
    EXPECT_EQ(master->captureDateOffset(), 7200) << name;
    const auto fraction = name.substr(3, name.size() - 7);
    const auto milliseconds = std::stoi((fraction + "00").substr(0, 3));
    EXPECT_EQ(master->captureDate(), floatingDate(taken, 7200) + std::chrono::milliseconds(milliseconds)) << name;
  }
  EXPECT_EQ(seen, fractions.size());
}

// A photo the export left without its metadata file is dated by its own EXIF, offset included, as
// the same file in a folder tree is.
TEST(TakeoutOffsets, APhotoWithoutMetadataKeepsItsOwnOffset) {
  tests::TemporaryFolder folder;
  testing::writeTakeoutText(folder.path() / "archive_browser.html", "<html></html>");
  const fs::path photos = folder.path() / "Google Photos" / "Trip";
  testing::writeTakeoutText(photos / "metadata.json", testing::takeoutAlbumJson("Trip"));
  writeJpegWithOffset(photos / "Zurich.jpg", "2020:09:14 01:26:40", "+02:00");
  auto reader = CatalogHelperFactory::getCatalogHelper(folder.path().string(), CatalogHelperConfiguration{});
  ASSERT_TRUE(reader && reader->load(CatalogLoadingHint::standard));
  auto* masters = capability<HasMasters>(reader.get());
  ASSERT_TRUE(masters);
  const auto list = masters->masters(nullptr);
  ASSERT_EQ(list.size(), 1u);
  ASSERT_TRUE(list.front()->captureDate());
  EXPECT_EQ(list.front()->captureDateOffset(), 7200);
}

// A phone's movie records its wall clock with the offset (Apple's creation date): the takeout's
// instant is shown at that offset, as a photo's is at its EXIF offset. A movie header's time alone
// names no zone, so the instant stays at UTC.
TEST(TakeoutOffsets, AMoviesOwnOffsetShowsItsTakenTime) {
  if (test::runProgram({"exiftool", "-ver"}).first != 0) GTEST_SKIP() << "no exiftool";
  const tests::ScopedTimeZone zone("America/New_York");
  tests::TemporaryFolder folder;
  testing::writeTakeoutText(folder.path() / "archive_browser.html", "<html></html>");
  const fs::path videos = folder.path() / "Google Photos" / "Photos from 2020";
  // Taken 2020-09-13 23:26:40 UTC.
  const std::pair<const char*, std::vector<std::string>> files[] = {
      {"IMG_0002.MOV", {"-QuickTime:CreateDate=2020:09:13 23:26:40Z", "-Keys:CreationDate=2020:09:14 01:26:40+02:00"}},
      {"VID_20200914.mp4", {"-QuickTime:CreateDate=2020:09:13 23:26:40Z"}}};
  for (const auto& [name, tags] : files) {
    testing::writeTakeoutMedia(videos / name, 1, true);
    std::vector<std::string> arguments = {"-api", "QuickTimeUTC=1"};
    arguments.insert(arguments.end(), tags.begin(), tags.end());
    test::tagWithExiftool((videos / name).string(), arguments);
    testing::writeTakeoutText(videos / (std::string(name) + ".json"), photoJson(name, "1600039600", "1631575600"));
  }
  auto reader = CatalogHelperFactory::getCatalogHelper(folder.path().string(), CatalogHelperConfiguration{});
  ASSERT_TRUE(reader && reader->load(CatalogLoadingHint::standard));
  auto* movies = capability<HasVideos>(reader.get());
  ASSERT_TRUE(movies);
  std::map<std::string, std::string> taken;
  for (const auto& video : movies->videos(nullptr)) {
    const auto date = video->captureDate();
    taken[fs::path(*video->videoPath()).filename().string()] =
        date ? wallClockText(*date, video->captureDateOffset(), false) : "undated";
  }
  EXPECT_EQ(taken, (std::map<std::string, std::string>{{"IMG_0002.MOV", "2020-09-14T01:26:40+02:00"},
                                                       {"VID_20200914.mp4", "2020-09-13T23:26:40+00:00"}}));
}

// A movie whose metadata file the takeout left out is dated by its header; a camera clock never
// set gave it 1970, which dates nothing, and the report names it.
TEST(TakeoutOffsets, AMovieFromAClockNeverSetIsUndatedAndReported) {
  if (test::runProgram({"exiftool", "-ver"}).first != 0) GTEST_SKIP() << "no exiftool";
  tests::TemporaryFolder folder;
  testing::writeTakeoutText(folder.path() / "archive_browser.html", "<html></html>");
  const fs::path videos = folder.path() / "Google Photos" / "Photos from 1970";
  testing::writeTakeoutMedia(videos / "MOV_0001.mp4", 1, true);
  test::tagWithExiftool((videos / "MOV_0001.mp4").string(),
                        {"-api", "QuickTimeUTC=1", "-QuickTime:CreateDate=1970:01:01 00:00:07Z"});
  testing::writeTakeoutMedia(videos / "MOV_0002.mp4", 2, true);
  test::tagWithExiftool((videos / "MOV_0002.mp4").string(),
                        {"-api", "QuickTimeUTC=1", "-QuickTime:CreateDate=1971:05:01 08:00:00Z"});
  auto reader = CatalogHelperFactory::getCatalogHelper(folder.path().string(), CatalogHelperConfiguration{});
  ASSERT_TRUE(reader && reader->load(CatalogLoadingHint::standard));
  auto* movies = capability<HasVideos>(reader.get());
  ASSERT_TRUE(movies);
  std::map<std::string, bool> dated;
  for (const auto& video : movies->videos(nullptr)) dated[*video->fileName()] = video->captureDate().has_value();
  EXPECT_EQ(dated, (std::map<std::string, bool>{{"MOV_0001.mp4", false}, {"MOV_0002.mp4", true}}));
  std::vector<std::string> reported;
  for (const auto& loss : capability<HasReadingLosses>(reader.get())->readingLosses())
    if (loss.message.find("camera clock never set") != std::string::npos) reported.push_back(loss.objectId);
  EXPECT_EQ(reported, std::vector<std::string>{"MOV_0001.mp4"});
}

}  // namespace
}  // namespace tremoline::kit
