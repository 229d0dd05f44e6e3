// Copies whose names meet in one folder of the new catalog: as a Mac or a PC compares names, within
// the length a file system takes, and every rename in the run's report.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/db/database.h"
#include "kit/conversion/catalog_creator_result.h"
#include "kit/conversion/conversion_run.h"
#include "kit/lightroom/creator/lightroom_catalog_creator.h"
#include "kit/reader/catalog_helper_factory.h"
#include "support/file_text.h"
#include "support/kit/engine/engine_fake_reader.h"
#include "support/kit/engine/namesake_masters.h"
#include "support/kit/lightroom/lightroom_catalog_invariants.h"
#include "support/kit/photos/photos_library_fixture.h"
#include "support/scoped_time_zone.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

// Two masters whose source names differ (one has no extension and gets its file's) but whose copies
// take one name there: the second copy is numbered, its file row names that copy, and the run says
// so. A name of the longest length gives up whole characters of its stem for the number.
TEST(LightroomCopyNames, ACopyBesideItsNamesakeOnAMacIsRenamedAndTheRunSaysSo) {
  struct Case {
    std::string first, second, copiedFirst, renamedSecond;
  };
  const std::string longest = testing::longestNameStem();  // 255 bytes with ".jpg"
  for (const auto& [first, second, copiedFirst, renamedSecond] : std::vector<Case>{
           {"Sunset", "SUNSET.jpg", "Sunset.jpg", "SUNSET1.jpg"},
           {"Caf\xC3\xA9", "Cafe\xCC\x81.jpg", "Caf\xC3\xA9.jpg", "Cafe\xCC\x81\x31.jpg"},
           {"\xC3\x96lberg", "\xC3\xB6lberg.jpg", "\xC3\x96lberg.jpg", "\xC3\xB6lberg1.jpg"},
           {longest, longest + ".jpg", longest + ".jpg", longest.substr(0, longest.size() - 3) + "1.jpg"},
       }) {
    SCOPED_TRACE(second);
    tests::TemporaryFolder folder;
    const auto catalog = testing::namesakeMasters(folder.path(), first, second, {"IMG_0001.jpg"});
    LightroomCatalogCreatorOptions options("Names", LRLibraryVersion::v12, (folder.path() / "out").string());
    options._copyReferencedMasterFiles = true;
    const auto outcome = convertIntoLightroom(std::make_shared<testing::FakeReader>(catalog), options);
    ASSERT_FALSE(outcome.error);
    ASSERT_TRUE(outcome.catalogPath && outcome.result);
    EXPECT_EQ(testing::lightroomCatalogProblems(*outcome.catalogPath), std::vector<std::string>{});
    std::map<std::string, std::string> copies;
    for (const auto& entry : fs::recursive_directory_iterator(folder.path() / "out"))
      if (entry.is_regular_file() && entry.path().extension() == ".jpg")
        copies[entry.path().filename().string()] = tests::readText(entry.path());
    EXPECT_EQ(copies, (std::map<std::string, std::string>{{copiedFirst, "2023"}, {renamedSecond, "trip"}}));
    core::db::Database db(*outcome.catalogPath);
    std::set<std::string> names;
    for (const auto& row : db.fetchAll("SELECT originalFilename FROM AgLibraryFile"))
      names.insert(row.require<std::string>(0));
    EXPECT_EQ(names, (std::set<std::string>{copiedFirst, renamedSecond}));
    std::vector<std::string> renames;
    for (const auto& issue : outcome.result->issueRows(CatalogCreatorResult::issueLogCategories()))
      if (issue.details.find("copied as") != std::string::npos)
        renames.push_back(issue.catalogObject + ": " + issue.details);
    EXPECT_EQ(renames, (std::vector<std::string>{second + ": " + renamedCopyText(renamedSecond)}));
  }
}

// A Live Photo whose still is renamed beside a namesake in another case: its motion takes the still's
// new name, so the two stay a pair, and the run names both renames.
TEST(LightroomCopyNames, TheMotionOfARenamedStillFollowsItsName) {
  tests::ScopedTimeZone zone("UTC");
  tests::TemporaryFolder folder;
  const auto sample = tremoline::testing::buildPhotosSampleLibrary(folder.path() / "source",
                                                                   tremoline::testing::currentPhotosGenerations()[4]);
  tremoline::testing::makePhotosLivePhoto(sample, sample.livePhoto);
  {
    // Imported under the name of the sunset ("IMG_1001.jpeg"), which comes first.
    core::db::Database db(sample.database.string());
    db.execute(
        "UPDATE ZADDITIONALASSETATTRIBUTES SET ZORIGINALFILENAME = 'img_1001.JPEG' WHERE ZASSET = (SELECT Z_PK "
        "FROM ZASSET WHERE ZUUID = ?)",
        {sample.livePhoto});
  }
  LightroomCatalogCreatorOptions options("Live", LRLibraryVersion::v12, (folder.path() / "out").string());
  const auto outcome =
      convertIntoLightroom(CatalogHelperFactory::getCatalogHelper(sample.package.string(), {}), options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.catalogPath && outcome.result);
  const fs::path masters = folder.path() / "out" / "Masters";
  EXPECT_TRUE(fs::is_regular_file(masters / "IMG_1001.jpeg"));
  EXPECT_TRUE(fs::is_regular_file(masters / "img_10011.JPEG"));
  ASSERT_TRUE(fs::is_regular_file(masters / "img_10011.mov"));
  EXPECT_EQ(tests::readText(masters / "img_10011.mov"), "motion of " + sample.livePhoto);
  std::set<std::string> renames;
  for (const auto& issue : outcome.result->issueRows(CatalogCreatorResult::issueLogCategories()))
    if (issue.details.find("copied as") != std::string::npos)
      renames.insert(issue.catalogObject + ": " + issue.details);
  EXPECT_EQ(renames, (std::set<std::string>{"img_1001.JPEG: " + renamedCopyText("img_10011.JPEG"),
                                            "img_1001.mov: " + renamedCopyText("img_10011.mov")}));
}

}  // namespace
}  // namespace tremoline::kit
