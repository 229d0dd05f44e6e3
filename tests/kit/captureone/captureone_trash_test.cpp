// What the user threw away in Capture One (a catalog's trashed images, a session's Trash folder) is
// no part of the conversion, and no part of what it counts.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/db/database.h"
#include "kit/captureone/captureone_catalog_helper.h"
#include "kit/conversion/conversion_run.h"
#include "kit/lightroom/creator/lightroom_catalog_creator.h"
#include "kit/reader/catalog_helper_factory.h"
#include "support/image_fixtures.h"
#include "support/kit/captureone/captureone_fixture.h"
#include "support/kit/folder_fixture.h"
#include "support/scoped_time_zone.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;
using testing::C1Image;
using testing::C1Variant;
using testing::CaptureOneFixture;

// A session whose user added a folder before the Trash row was made: "Day 2" holds the fourth
// location row, the Trash the fifth, and the session's row says so.
fs::path writeSessionWithLateTrash(const fs::path& folder, bool recordTrash) {
  CaptureOneFixture f(folder, "Wedding", 1600, true, "5E55104E-0000-4000-8000-00000000AB07");
  const auto root = std::string("/Users/anna/Shoots/Wedding");
  const auto capture = f.addLocation(root, "Capture", true, std::nullopt);
  f.addLocation(root, "Selects", true, std::nullopt);
  f.addLocation(root, "Output", true, std::nullopt);
  const auto day2 = f.addLocation(root, "Day 2", true, std::nullopt);
  const auto trash = f.addLocation(root, "Trash", true, std::nullopt);
  EXPECT_EQ(day2, 4);
  // Capture One keeps the session's own folders on the session's collection row.
  if (recordTrash)
    f.db().execute("UPDATE ZCOLLECTION SET ZTRASHDESTINATIONLOCATION = ? WHERE Z_PK = ?",
                   {trash, f.addCollection(testing::c1entity::session, "Wedding", 1)});
  const auto add = [&](const std::string& name, std::int64_t location, const std::string& uuid, bool movie) {
    C1Image image;
    image.fileName = name;
    image.location = location;
    if (movie) image.format = "MOVIE";
    f.addVariant(f.addImage(image), C1Variant{uuid});
  };
  add("KISS_001.JPG", capture, "5A000071-0000-4000-8000-000000000001", false);
  add("DANCE_001.JPG", day2, "5A000072-0000-4000-8000-000000000001", false);
  add("DANCE_002.MOV", day2, "5A000073-0000-4000-8000-000000000001", true);
  add("BLINK_001.JPG", trash, "5A000074-0000-4000-8000-000000000001", false);
  add("BLINK_002.MOV", trash, "5A000075-0000-4000-8000-000000000001", true);
  f.close();
  const auto session = f.documentPath();
  testing::writeBytes(session / "Capture" / "KISS_001.JPG", testing::datedJpeg("2021:07:03 10:20:30", std::nullopt));
  testing::writeBytes(session / "Day 2" / "DANCE_001.JPG", testing::datedJpeg("2021:07:04 18:05:00", std::nullopt));
  testing::writeBytes(session / "Day 2" / "DANCE_002.MOV", std::vector<std::uint8_t>(64, 0));
  testing::writeBytes(session / "Trash" / "BLINK_001.JPG", testing::datedJpeg("2021:07:04 18:06:00", std::nullopt));
  testing::writeBytes(session / "Trash" / "BLINK_002.MOV", std::vector<std::uint8_t>(64, 0));
  return session;
}

// The Trash was taken to be the fourth location row whatever the session said: the photographer's
// "Day 2" photos and videos vanished unsaid, and what they had thrown away came back as ordinary photos.
TEST(CaptureOneSessionTrash, TheTrashIsTheFolderTheSessionNames) {
  tests::ScopedTimeZone zone{"UTC"};
  tests::TemporaryFolder folder;
  const auto session = writeSessionWithLateTrash(folder.path(), true);
  auto reader = CaptureOneSessionHelper::make(session.string(), {});
  ASSERT_TRUE(reader);
  ASSERT_TRUE(reader->load(CatalogLoadingHint::standard));
  std::set<std::string> photos, videos;
  for (const auto& master : reader->masters(nullptr)) photos.insert(master->fileName().value_or(""));
  for (const auto& video : reader->videos(nullptr)) videos.insert(video->fileName().value_or(""));
  EXPECT_EQ(photos, (std::set<std::string>{"KISS_001.JPG", "DANCE_001.JPG"}));
  EXPECT_EQ(videos, std::set<std::string>{"DANCE_002.MOV"});
  EXPECT_EQ(reader->masterIds().size(), 2u);
  EXPECT_EQ(reader->versionIds(),
            (std::set<std::string>{"5A000071-0000-4000-8000-000000000001", "5A000072-0000-4000-8000-000000000001"}));
  for (const auto& loss : reader->readingLosses()) ADD_FAILURE() << loss.objectId << ": " << loss.message;
}

// A session that names no Trash keeps the fourth row as its Trash, as sessions are made.
TEST(CaptureOneSessionTrash, WithoutANamedTrashTheFourthFolderIsTheTrash) {
  tests::ScopedTimeZone zone{"UTC"};
  tests::TemporaryFolder folder;
  const auto session = writeSessionWithLateTrash(folder.path(), false);
  auto reader = CaptureOneSessionHelper::make(session.string(), {});
  ASSERT_TRUE(reader);
  ASSERT_TRUE(reader->load(CatalogLoadingHint::standard));
  std::set<std::string> photos;
  for (const auto& master : reader->masters(nullptr)) photos.insert(master->fileName().value_or(""));
  EXPECT_EQ(photos, (std::set<std::string>{"KISS_001.JPG", "BLINK_001.JPG"}));
  EXPECT_EQ(reader->masterIds().size(), 2u);
}

// A trashed image was counted among the photos and videos to convert: a run that left it out, as it
// should, said "photos: 1 of 2 converted" and ended incomplete, with nothing named as missing.
TEST(CaptureOneTrashCounts, ThrownAwayImagesAreNotCountedAsToConvert) {
  tests::ScopedTimeZone zone{"UTC"};
  tests::TemporaryFolder folder;
  const auto catalog = [&] {
    CaptureOneFixture f(folder.path(), "Trip", 1600);
    const auto location = f.addLocation("/Users/anna/Pictures", "/Trip", false, std::nullopt);
    const auto add = [&](const std::string& name, bool trashed, bool movie, const std::string& uuid) {
      C1Image image;
      image.fileName = name;
      image.location = location;
      image.trashed = trashed;
      if (movie) image.format = "MOVIE";
      f.addVariant(f.addImage(image), C1Variant{uuid});
    };
    add("KEEP_001.JPG", false, false, "5A000091-0000-4000-8000-000000000001");
    add("GONE_001.JPG", true, false, "5A000092-0000-4000-8000-000000000001");
    add("GONE_002.MOV", true, true, "5A000093-0000-4000-8000-000000000001");
    f.close();
    return f.documentPath();
  }();
  const auto session = writeSessionWithLateTrash(folder.path(), true);
  for (const auto& [source, photos, versions, videos] : {std::tuple{catalog, 1, 1, 0}, std::tuple{session, 2, 2, 1}}) {
    SCOPED_TRACE(source.string());
    auto reader = CatalogHelperFactory::getCatalogHelper(source.string(), {});
    ASSERT_TRUE(reader);
    ASSERT_TRUE(reader->load(CatalogLoadingHint::standard));
    const auto info = reader->getInfo();
    ASSERT_TRUE(info && info->photoCount && info->videoCount);
    EXPECT_EQ(info->photoCount->masterCount(), photos);
    EXPECT_EQ(info->photoCount->versionCount, versions);
    EXPECT_EQ(info->videoCount->masterVideoCount(), videos);
    LightroomCatalogCreatorOptions options("Out", LRLibraryVersion::v12,
                                           (folder.path() / ("lr-" + source.stem().string())).string());
    const auto outcome = convertIntoLightroom(CatalogHelperFactory::getCatalogHelper(source.string(), {}), options);
    ASSERT_TRUE(outcome.result);
    EXPECT_EQ(outcome.result->masterCount().expected, photos);
    EXPECT_EQ(outcome.result->masterCount().actual, photos);
    EXPECT_EQ(outcome.result->versionCount().expected, versions);
    EXPECT_EQ(outcome.result->videoCount().expected, videos);
    for (const auto& row : outcome.result->issueRows())
      EXPECT_EQ(row.issueType.find("expected"), std::string::npos) << row.issueType << ": " << row.details;
  }
}

}  // namespace
}  // namespace tremoline::kit
