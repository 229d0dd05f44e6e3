// A photo whose rows the destination's database refused (its task failed and left nothing) is not
// converted: the report counts it out and lists no value of it as lost in the destination.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/db/database.h"
#include "kit/conversion/catalog_creator_result.h"
#include "kit/folders/folders_catalog_creator.h"
#include "kit/lightroom/lightroom_catalog_helper.h"
#include "support/database_value_limit.h"
#include "support/kit/copying_conversion.h"
#include "support/kit/lightroom/lightroom_full_catalog.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

const std::string kTokyoBase = "\xE6\x9D\xB1\xE4\xBA\xAC \xE5\xA4\x9C";
const std::string kTokyo = kTokyoBase + ".jpg";
constexpr int kLongCaption = 4 << 20;

std::shared_ptr<LightroomCatalogHelper> readerOf(const std::string& source) {
  return LightroomCatalogHelper::make(source, CatalogHelperConfiguration{CatalogHelperConfigurationOption(
                                                  CatalogHelperConfigurationOption::Case::skipReadMetadataFromDisk)});
}

// The loss lines of the Tokyo photo itself, not of its virtual copy.
std::vector<std::string> linesOfTheFailedPhoto(const CatalogCreatorResult& result) {
  std::vector<std::string> lines;
  for (auto& line : testing::lossLinesNaming(result, kTokyo))
    if (line.rfind(kTokyo + ":", 0) == 0) lines.push_back(std::move(line));
  return lines;
}

// The destination's databases refuse the caption of the Tokyo photo, far longer than any other value
// they are written.
TEST(FailedTaskReport, APhotoWhoseRowsAreRefusedLosesNothingAndIsNotCounted) {
  tests::TemporaryFolder folder;
  const auto source = testing::buildFullLightroomCatalog(folder.path() / "source");
  {
    core::db::Database db(source);
    db.execute(
        "UPDATE AgLibraryIPTC SET caption = ? WHERE image IN (SELECT i.id_local FROM Adobe_images i JOIN "
        "AgLibraryFile f ON f.id_local = i.rootFile WHERE f.baseName = ? AND i.masterImage IS NULL)",
        {std::string(kLongCaption, 'x'), kTokyoBase});
  }
  // Capture One keeps a photo's virtual copies as variants of its image: without the image, the copy
  // does not arrive either; the others write the copy apart, and it keeps its lines.
  for (const auto& [destination, copyArrives] : std::vector<std::pair<std::string, bool>>{
           {"Lightroom", true}, {"Capture One", false}, {"Photos", true}, {"Luminar 4", true}, {"Luminar Neo", true}}) {
    SCOPED_TRACE(destination);
    const auto whole = testing::copyingConversion(destination, source, folder.path() / (destination + " whole"));
    ASSERT_TRUE(whole);
    ASSERT_FALSE(linesOfTheFailedPhoto(*whole).empty()) << whole->csvData().value_or("");
    const auto out = folder.path() / (destination + " refused");
    std::optional<CatalogCreatorResult> refused;
    {
      fs::create_directories(out);
      const tremoline::testing::DatabaseValueLimit limit(out, kLongCaption / 2);
      refused = testing::copyingConversion(destination, source, out);
    }
    ASSERT_TRUE(refused);
    const auto log = refused->csvData().value_or("");
    EXPECT_EQ(refused->issueCounts(CatalogCreatorIssueCategory::taskError).first, 1u) << log;
    EXPECT_EQ(refused->masterCount().actual, whole->masterCount().actual - 1) << log;
    EXPECT_EQ(linesOfTheFailedPhoto(*refused), std::vector<std::string>{}) << log;
    EXPECT_EQ(refused->versionCount().actual, whole->versionCount().actual - (copyArrives ? 1 : 2)) << log;
    const auto copy = kTokyo + " (Black and white)";
    EXPECT_EQ(testing::lossLinesNaming(*refused, copy),
              copyArrives ? testing::lossLinesNaming(*whole, copy) : std::vector<std::string>{})
        << log;
    for (const auto* other : {"Ribeira.jpg", "IMG_0003.jpg", "scan.jpg"})
      EXPECT_EQ(testing::lossLinesNaming(*refused, other), testing::lossLinesNaming(*whole, other)) << other;
  }
}

// The destination's databases refuse the caption of the Tokyo photo's virtual copy alone: the copy
// is not converted and lists no loss, while its photo arrives with all its lines.
TEST(FailedTaskReport, AVirtualCopyWhoseRowsAreRefusedLosesNothingAndIsNotCounted) {
  tests::TemporaryFolder folder;
  const auto source = testing::buildFullLightroomCatalog(folder.path() / "source");
  {
    core::db::Database db(source);
    db.execute(
        "UPDATE AgLibraryIPTC SET caption = ? WHERE image IN (SELECT i.id_local FROM Adobe_images i JOIN "
        "AgLibraryFile f ON f.id_local = i.rootFile WHERE f.baseName = ? AND i.masterImage IS NOT NULL)",
        {std::string(kLongCaption, 'x'), kTokyoBase});
  }
  const auto copy = kTokyo + " (Black and white)";
  testing::CopyingRun inReferenceFolders;
  inReferenceFolders.referenceFolders = true;
  for (const auto& [destination, run] :
       std::vector<std::pair<std::string, testing::CopyingRun>>{{"Lightroom", {}},
                                                                {"Capture One", {}},
                                                                {"Photos", {}},
                                                                {"Luminar 4", {}},
                                                                {"Luminar Neo", {}},
                                                                {"Luminar Neo", inReferenceFolders}}) {
    SCOPED_TRACE(destination + (run.referenceFolders ? " in reference folders" : ""));
    const auto name = destination + (run.referenceFolders ? " folders" : "");
    const auto whole =
        testing::copyingConversion(destination, readerOf(source), folder.path() / (name + " whole"), run);
    ASSERT_TRUE(whole);
    const auto out = folder.path() / (name + " refused");
    std::optional<CatalogCreatorResult> refused;
    {
      fs::create_directories(out);
      const tremoline::testing::DatabaseValueLimit limit(out, kLongCaption / 2);
      refused = testing::copyingConversion(destination, readerOf(source), out, run);
    }
    ASSERT_TRUE(refused);
    const auto log = refused->csvData().value_or("");
    EXPECT_EQ(refused->issueCounts(CatalogCreatorIssueCategory::taskError).first, 1u) << log;
    EXPECT_EQ(refused->masterCount().actual, whole->masterCount().actual) << log;
    EXPECT_EQ(refused->versionCount().actual, whole->versionCount().actual - 1) << log;
    EXPECT_EQ(testing::lossLinesNaming(*refused, copy), std::vector<std::string>{}) << log;
    EXPECT_EQ(linesOfTheFailedPhoto(*refused), linesOfTheFailedPhoto(*whole)) << log;
  }
}

// A tree keeps what a photo's catalog says of it in its sidecar: when both names of the Tokyo photo's
// sidecar are taken by files already in the destination, its copy arrives without it, and the photo
// is not converted, whether the tree's files are written together or beside previews.
TEST(FailedTaskReport, APhotoWhoseSidecarCannotBeWrittenLosesNothingAndIsNotCounted) {
  tests::TemporaryFolder folder;
  const auto source = testing::buildFullLightroomCatalog(folder.path() / "source");
  for (const auto previews : {PreviewImportType::Never, PreviewImportType::Always}) {
    const std::string name = previews == PreviewImportType::Never ? "files" : "previews";
    SCOPED_TRACE(name);
    const auto convert = [&](const fs::path& out) {
      FoldersCatalogCreatorOptions options("Tree", out.string(), FolderLayoutType::YearMonth);
      options.exportSidecarXMP_ = true;
      options.copyReferencedMasterFiles_ = true;
      options.previewImportType_ = previews;
      return convertIntoFolders(readerOf(source), options).result;
    };
    const auto whole = convert(folder.path() / (name + " whole"));
    ASSERT_TRUE(whole);
    ASSERT_FALSE(linesOfTheFailedPhoto(*whole).empty()) << whole->csvData().value_or("");
    const auto out = folder.path() / (name + " taken");
    const auto photos = out / "Tree" / "Masters" / "2023" / "12";
    fs::create_directories(photos);
    for (const auto& taken : {kTokyoBase + ".xmp", kTokyo + ".xmp"}) std::ofstream(photos / taken) << "not ours";
    const auto taken = convert(out);
    ASSERT_TRUE(taken);
    const auto log = taken->csvData().value_or("");
    EXPECT_EQ(taken->issueCounts(CatalogCreatorIssueCategory::taskError).first, 1u) << log;
    EXPECT_EQ(taken->masterCount().actual, whole->masterCount().actual - 1) << log;
    EXPECT_EQ(linesOfTheFailedPhoto(*taken), std::vector<std::string>{}) << log;
    for (const auto* other : {"Ribeira.jpg", "IMG_0003.jpg", "scan.jpg"})
      EXPECT_EQ(testing::lossLinesNaming(*taken, other), testing::lossLinesNaming(*whole, other)) << other;
  }
}

}  // namespace
}  // namespace tremoline::kit
