// Develop snapshots and histories of a Lightroom catalog: states of the edits that no destination
// receives, named in every run's report.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/conversion/catalog_creator_result.h"
#include "kit/lightroom/lightroom_catalog_helper.h"
#include "support/image_fixtures.h"
#include "support/kit/copying_conversion.h"
#include "support/kit/folder_fixture.h"
#include "support/kit/lightroom/lightroom_fixture.h"
#include "support/kit/lightroom/lightroom_sync_fixture.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

const std::string kHistories =
    "Lightroom develop histories of 2 photos: each arrives with its current develop settings, "
    "without the steps that led to them";

const std::string kReason =
    "Lightroom develop snapshots: a photo arrives with its current develop settings, not the settings kept as "
    "snapshots";

// A Windows catalog beside its photos: a photo with two snapshots (one from "Edit in Photoshop"
// days, one with a CJK name), a virtual copy with one of its own, a nameless one, a photo without;
// the photo and the copy have develop histories.
std::string buildCatalog(const tests::TemporaryFolder& folder) {
  const fs::path photos = folder.path() / "Bilder";
  const std::string catalog = folder.file("Snapshots.lrcat");
  tests::LightroomFixture f(catalog);
  const auto root = f.addRootFolder("C:/Users/jan/Bilder/", "Bilder", std::string("Bilder/"));
  const auto sub = f.addFolder(root, "");
  const auto photo = [&](const std::string& name) {
    tremoline::testing::writeBytes(photos / (name + ".jpg"), tremoline::testing::datedJpeg(std::nullopt, std::nullopt));
    return f.addMaster("M-" + name, sub, name, {});
  };
  const auto first = photo("IMG_1");
  const auto second = photo("IMG_2");
  photo("IMG_3");
  const auto warm = tests::LightroomFixture::developText("Temperature = 6500");
  f.addDevelopSnapshot(first, "Vor der Retusche", tests::LightroomFixture::developText(""));
  f.addDevelopSnapshot(first, "\xE5\xA4\x95\xE7\x84\xBC\xE3\x81\x91", warm);
  tests::LightroomImageRow copy;
  copy.uuid = "COPY";
  copy.masterImage = second;
  copy.copyName = "Crop";
  copy.rootFile =
      f.db().fetchValue<std::int64_t>("SELECT rootFile FROM Adobe_images WHERE id_local = ?", {second}).value();
  const auto copyImage = f.addImage(copy);
  f.addDevelopSnapshot(copyImage, "Druck 30x40", warm);
  f.addDevelopSnapshot(second, std::nullopt, warm);
  tests::addLightroomChangeTables(f.db());
  for (const auto image : {first, first, copyImage}) tests::addDevelopHistoryStep(f.db(), image, 700000000);
  f.close();
  return catalog;
}

std::vector<std::string> snapshotLines(const CatalogCreatorResult& result) {
  std::vector<std::string> names;
  for (const auto& object : result.issueObjects(CatalogCreatorIssueCategory::catalogContent,
                                                CatalogCreatorIssueSubCategory::valueLost(kReason)))
    names.push_back(object.displayName());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(LightroomDevelopSnapshots, EveryDestinationsReportNamesThePhotosWithTheirSnapshots) {
  tests::TemporaryFolder folder;
  const auto catalog = buildCatalog(folder);
  const std::vector<std::string> expected{
      "IMG_1.jpg: snapshots \"Vor der Retusche\", \"\xE5\xA4\x95\xE7\x84\xBC\xE3\x81\x91\"",
      "IMG_2.jpg (Crop): snapshot \"Druck 30x40\"", "IMG_2.jpg: an unnamed snapshot"};
  for (const std::string destination : {"Lightroom", "Capture One", "Luminar Neo", "Photos", "Folder tree"}) {
    SCOPED_TRACE(destination);
    const auto result = testing::copyingConversion(destination, catalog, folder.path() / destination);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->masterCount().actual, 3);
    EXPECT_EQ(snapshotLines(*result), expected) << result->csvData().value_or("");
    const auto histories = result->issueObjects(CatalogCreatorIssueCategory::catalogContent,
                                                CatalogCreatorIssueSubCategory::valueLost(kHistories));
    ASSERT_EQ(histories.size(), 1u) << result->csvData().value_or("");
    EXPECT_EQ(histories[0].displayName(), "Snapshots");
  }
}

TEST(LightroomDevelopSnapshots, ACatalogWithoutTheTablesReadsAsOneWithoutSnapshotsOrHistories) {
  tests::TemporaryFolder folder;
  const std::string catalog = folder.file("Old.lrcat");
  {
    tests::LightroomFixture f(catalog);
    const auto root = f.addRootFolder((folder.path() / "p").string() + "/", "p");
    tremoline::testing::writeBytes(folder.path() / "p" / "a.jpg",
                                   tremoline::testing::datedJpeg(std::nullopt, std::nullopt));
    f.addMaster("M-a", f.addFolder(root, ""), "a", {});
    f.close();
  }
  const auto result = testing::copyingConversion("Folder tree", catalog, folder.path() / "out");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->masterCount().actual, 1);
  EXPECT_TRUE(snapshotLines(*result).empty());
  EXPECT_EQ(result->csvData().value_or("").find("develop histories"), std::string::npos);
}

}  // namespace
}  // namespace tremoline::kit
