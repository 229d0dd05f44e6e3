// A Lightroom catalog brought from other machines, whose root folders are not here and are not
// mapped: masters of an unmounted Mac disk and of another Mac's home folder become offline images
// where they were; masters recorded on Windows (a drive, a share) have no folder a Capture One
// catalog can refer to, so each is named with its file, and the photos after them are written
// as usual.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/db/database.h"
#include "kit/captureone/captureone_catalog_helper.h"
#include "kit/captureone/creator/captureone_catalog_creator.h"
#include "kit/conversion/file_tasks.h"
#include "support/image_fixtures.h"
#include "support/kit/captureone/captureone_catalog_invariants.h"
#include "support/kit/captureone/lightroom_into_captureone.h"
#include "support/kit/folder_fixture.h"
#include "support/kit/lightroom/lightroom_fixture.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;
using tests::LightroomFixture;

const std::vector<std::string> kWindowsFiles = {
    "C:/Users/Anna/Pictures/2020/IMG_1.jpg", "C:/Users/Anna/Pictures/2020/IMG_3.jpg",
    "//nas/share/Photos/2022/IMG_4.jpg", "C:/Users/Anna/Pictures/2020/MVI_7.MOV"};

// The Windows masters come first and last, so a broken transaction would show in the others.
std::string movedCatalog(const tests::TemporaryFolder& folder) {
  const std::string catalog = folder.file("Moved.lrcat");
  LightroomFixture f(catalog);
  const auto windows = f.addFolder(f.addRootFolder("C:/Users/Anna/Pictures/", "Pictures"), "2020/");
  const auto disk = f.addFolder(f.addRootFolder("/Volumes/Photos/", "Photos"), "2021/");
  const auto share = f.addFolder(f.addRootFolder("//nas/share/Photos/", "Photos"), "2022/");
  const auto home = f.addFolder(f.addRootFolder("/Users/anna/Pictures/", "Pictures"), "2023/");
  f.addMaster("W1", windows, "IMG_1");
  f.addMaster("M1", disk, "IMG_2");
  f.addMaster("U1", share, "IMG_4");
  f.addMaster("H1", home, "IMG_5");
  f.addMaster("W2", windows, "IMG_3");
  tests::LightroomImageRow clip;
  clip.uuid = "WV";
  clip.rootFile = f.addFile(windows, "MVI_7", "MOV");
  clip.fileFormat = "VIDEO";
  f.addVideoInfo(f.addImage(clip), 4.5);
  f.close();
  return catalog;
}

std::vector<std::string> sorted(std::vector<std::string> texts) {
  std::sort(texts.begin(), texts.end());
  return texts;
}

TEST(CaptureOneOfflineMasters, WindowsMastersAreNamedWithTheirFilesAndTheOthersStayReferenced) {
  tests::TemporaryFolder folder;
  const std::string catalog = movedCatalog(folder);
  for (const auto version : {CaptureOneLibraryVersion::v20, CaptureOneLibraryVersion::v23}) {
    const std::string generation(name(version));
    SCOPED_TRACE(generation);
    const auto outcome = tests::convertLightroomIntoCaptureOne(catalog, folder.path() / generation, version);
    ASSERT_FALSE(outcome.error);
    ASSERT_TRUE(outcome.result && outcome.catalogPath);
    const auto& result = *outcome.result;

    // Not a failed task with a database message: each photo is named by its file.
    EXPECT_EQ(result.issueCounts(CatalogCreatorIssueCategory::taskError).second, 0u);
    std::vector<std::string> named;
    for (const auto& object : result.issueObjects(CatalogCreatorIssueCategory::catalogContent,
                                                  CatalogCreatorIssueSubCategory::missingFile())) {
      EXPECT_EQ(object.kind, CatalogObjectProxy::Case::fileOnDisk);
      named.push_back(object.name);
    }
    EXPECT_EQ(sorted(named), sorted(kWindowsFiles));
    EXPECT_EQ(result.masterCount(), (CatalogCreatorCount{5, 2}));
    EXPECT_EQ(result.videoCount(), (CatalogCreatorCount{1, 0}));

    EXPECT_EQ(tremoline::testing::captureOneInvariantViolations(*outcome.catalogPath, {}), std::vector<std::string>{});
    {
      core::db::Database db(*outcome.catalogPath);
      EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM ZPATHLOCATION WHERE ZRELATIVEPATH LIKE '%nas%'"), 0);
    }
    auto written = CaptureOneCatalogHelper::make(fs::path(*outcome.catalogPath).parent_path().string(), {});
    ASSERT_TRUE(written);
    written->load(CatalogLoadingHint::standard);
    std::vector<std::string> paths;
    for (const auto& master : written->masters(nullptr)) paths.push_back(master->masterPath().value_or("?"));
    EXPECT_EQ(sorted(paths),
              (std::vector<std::string>{"/Users/anna/Pictures/2023/IMG_5.jpg", "/Volumes/Photos/2021/IMG_2.jpg"}));
  }
}

// Copying cannot reach a file of another machine either, and the two are placed as without copying:
// a Windows master is named with its file as a file not at hand, the unmounted Mac disk's master
// stays referenced there and is named as kept uncopied. A file missing from this machine's own disk
// is one that cannot be copied.
TEST(CaptureOneOfflineMasters, CopyingPlacesTheOfflineFilesAsReferencingDoesAndNamesEach) {
  tests::TemporaryFolder folder;
  const std::string catalog = movedCatalog(folder);
  const auto outcome = tests::convertLightroomIntoCaptureOne(
      catalog, folder.path() / "out", CaptureOneLibraryVersion::v23,
      [&](CaptureOneCatalogCreatorOptions& options) { options._copyReferencedMasterFiles = true; });
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.result && outcome.catalogPath);
  const auto& result = *outcome.result;
  EXPECT_EQ(result.issueCounts(CatalogCreatorIssueCategory::taskError).second, 0u);
  const auto log = result.csvData().value_or("");
  std::vector<std::string> missing;
  for (const auto& object :
       result.issueObjects(CatalogCreatorIssueCategory::catalogContent, CatalogCreatorIssueSubCategory::missingFile()))
    missing.push_back(object.name);
  EXPECT_EQ(sorted(missing), sorted(kWindowsFiles)) << log;
  std::vector<std::string> uncopied;
  for (const auto& object : result.issueObjects(CatalogCreatorIssueCategory::catalogContent,
                                                CatalogCreatorIssueSubCategory::valueLost(uncopiedOfflineFileText())))
    uncopied.push_back(object.displayName());
  EXPECT_EQ(uncopied, std::vector<std::string>{"IMG_2.jpg"}) << log;
  EXPECT_NE(log.find("No item to copy at /Users/anna/Pictures/2023/IMG_5.jpg"), std::string::npos) << log;
  for (const auto& file : kWindowsFiles) EXPECT_EQ(log.find("No item to copy at " + file), std::string::npos) << log;
  EXPECT_EQ(result.masterCount(), (CatalogCreatorCount{5, 1}));
  EXPECT_EQ(tremoline::testing::captureOneInvariantViolations(*outcome.catalogPath, {}), std::vector<std::string>{});
  core::db::Database db(*outcome.catalogPath);
  EXPECT_EQ(db.fetchValue<std::string>("SELECT ZMACROOT || ZRELATIVEPATH FROM ZPATHLOCATION p JOIN ZIMAGE i "
                                       "ON i.ZIMAGELOCATION = p.Z_PK WHERE i.ZDISPLAYNAME = 'IMG_2'"),
            "/Volumes/Photos/2021");
}

// Referencing keeps a master whose file is not on this machine (an unmounted disk, another Mac's home
// folder, a file gone from a disk that is here) as an offline image, and names each: the photographer
// learns from the report, not weeks later from the catalog, which images have no file. One whose file
// is here is not named.
TEST(CaptureOneOfflineMasters, ReferencingNamesEachMasterWhoseFileIsNotHere) {
  tests::TemporaryFolder folder;
  const fs::path photos = folder.path() / "Photos";
  testing::writeBytes(photos / "2024" / "IMG_6.jpg", testing::datedJpeg(std::nullopt, std::nullopt));
  const std::string catalog = folder.file("Referenced.lrcat");
  {
    LightroomFixture f(catalog);
    f.addMaster("M1", f.addFolder(f.addRootFolder("/Volumes/Photos/", "Photos"), "2021/"), "IMG_2");
    f.addMaster("H1", f.addFolder(f.addRootFolder("/Users/anna/Pictures/", "Pictures"), "2023/"), "IMG_5");
    const auto here = f.addFolder(f.addRootFolder(photos.string() + "/", "Photos"), "2024/");
    f.addMaster("L1", here, "IMG_6");
    f.addMaster("L2", here, "IMG_7");
    f.close();
  }
  const auto outcome = tests::convertLightroomIntoCaptureOne(catalog, folder.path() / "out");
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.result && outcome.catalogPath);
  const auto& result = *outcome.result;
  const auto log = result.csvData().value_or("");
  std::vector<std::string> named;
  for (const auto& object : result.issueObjects(CatalogCreatorIssueCategory::catalogContent,
                                                CatalogCreatorIssueSubCategory::valueLost(unfoundReferencedFileText())))
    named.push_back(object.displayName());
  EXPECT_EQ(sorted(named), (std::vector<std::string>{"IMG_2.jpg", "IMG_5.jpg", "IMG_7.jpg"})) << log;
  EXPECT_EQ(result.masterCount(), (CatalogCreatorCount{4, 4}));
  EXPECT_EQ(tremoline::testing::captureOneInvariantViolations(*outcome.catalogPath, {}), std::vector<std::string>{});
}

}  // namespace
}  // namespace tremoline::kit
