// A run reports what its destination cannot hold: one issue per loss of the capability table, with
// every item it concerns, in the issue log and the result's texts.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/captureone/creator/captureone_catalog_creator.h"
#include "kit/conversion/destination_capabilities.h"
#include "kit/folders/folders_catalog_creator.h"
#include "kit/lightroom/lightroom_catalog_helper.h"
#include "kit/luminar/creator/luminar_catalog_creator.h"
#include "support/kit/lrwriter/lightroom_full_catalog.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;
using Feature = DestinationFeature;

std::shared_ptr<LightroomCatalogHelper> lightroomReader(const std::string& path) {
  return LightroomCatalogHelper::make(path, CatalogHelperConfiguration{CatalogHelperConfigurationOption(
                                                CatalogHelperConfigurationOption::Case::skipReadMetadataFromDisk)});
}

// The names of the items the result reports under the destination's loss of the feature.
std::vector<std::string> reported(const CatalogCreatorResult& result, const CatalogType& destination, Feature feature,
                                  const std::string& generation = {}) {
  const auto* loss = DestinationCapabilities::of(destination, generation)->loss(feature);
  if (!loss) return {"(the destination keeps it)"};
  std::vector<std::string> names;
  for (const auto& object : result.issueObjects(CatalogCreatorIssueCategory::catalogContent,
                                                CatalogCreatorIssueSubCategory::lossInDestination(loss->text())))
    names.push_back(object.displayName());
  std::sort(names.begin(), names.end());
  return names;
}

const std::string kTokyo = "\xE6\x9D\xB1\xE4\xBA\xAC \xE5\xA4\x9C.jpg";

class LossReport : public ::testing::Test {
 protected:
  tests::TemporaryFolder folder;
  std::string source = testing::buildFullLightroomCatalog(folder.path() / "source");
};

TEST_F(LossReport, AFolderTreeRunReportsEditsVersionsAlbumsStacksAndKeywordDetailsItCannotHold) {
  FoldersCatalogCreatorOptions options("Tree", (folder.path() / "out").string(), FolderLayoutType::YearMonth);
  options.exportSidecarXMP_ = true;
  options.copyReferencedMasterFiles_ = true;
  const auto outcome = convertIntoFolders(lightroomReader(source), options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.result);
  const auto& result = *outcome.result;
  const auto tree = CatalogType::fileSystem();
  EXPECT_TRUE(result.hasLosses());
  // The edited photo and its black-and-white copy; the copy is also a version beyond its master.
  const auto edited = reported(result, tree, Feature::developSettings, "xmp");
  EXPECT_NE(std::find(edited.begin(), edited.end(), kTokyo), edited.end()) << ::testing::PrintToString(edited);
  EXPECT_EQ(reported(result, tree, Feature::extraVersions, "xmp"),
            std::vector<std::string>{kTokyo + " (Black and white)"});
  const auto albums = reported(result, tree, Feature::albums, "xmp");
  EXPECT_NE(std::find(albums.begin(), albums.end(), "Japan"), albums.end()) << ::testing::PrintToString(albums);
  EXPECT_EQ(reported(result, tree, Feature::smartAlbums, "xmp"), std::vector<std::string>{"Picked"});
  EXPECT_EQ(reported(result, tree, Feature::stacks, "xmp").size(), 1u);
  EXPECT_EQ(reported(result, tree, Feature::faces, "xmp"), std::vector<std::string>{"(the destination keeps it)"})
      << "the sidecars hold the face regions";
  EXPECT_TRUE(reported(result, tree, Feature::favourites, "xmp").empty()) << "Lightroom has no favourites to lose";
  // "Places|Japan|Tokyo" has the synonym "Edo", "Secret" is kept out of exports.
  EXPECT_EQ(reported(result, tree, Feature::keywordSynonyms, "xmp"),
            (std::vector<std::string>{"Places|Japan|Tokyo", "Secret"}));

  // One line per item in the log, one grouped text per loss in the result.
  const auto log = result.csvData().value_or("");
  const auto* smart = DestinationCapabilities::of(tree, "xmp")->loss(Feature::smartAlbums);
  EXPECT_NE(log.find("Loss: not kept by the destination\tAlbum\tPicked\t" + smart->text()), std::string::npos) << log;
  const auto texts = result.issueTexts(CatalogCreatorIssueCategory::catalogContent, true);
  const auto grouped = std::find_if(texts.begin(), texts.end(), [](const std::string& text) {
    return text.rfind("Not kept by the destination (a loss):", 0) == 0;
  });
  ASSERT_NE(grouped, texts.end()) << ::testing::PrintToString(texts);
  EXPECT_NE(grouped->find(smart->text()), std::string::npos) << *grouped;
  EXPECT_EQ(grouped->find(smart->text()), grouped->rfind(smart->text())) << "each loss is listed once";
}

TEST_F(LossReport, AFolderTreeWithoutSidecarsReportsTheFaces) {
  FoldersCatalogCreatorOptions options("Tree", (folder.path() / "out").string(), FolderLayoutType::YearMonth);
  options.copyReferencedMasterFiles_ = true;
  const auto outcome = convertIntoFolders(lightroomReader(source), options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.result);
  EXPECT_EQ(reported(*outcome.result, CatalogType::fileSystem(), Feature::faces), std::vector<std::string>{"Anna"});
}

TEST_F(LossReport, CaptureOneTwentyReportsFlagsOffsetsSmartAlbumsAndStacks) {
  CaptureOneCatalogCreatorOptions options("Converted", CaptureOneLibraryVersion::v20, (folder.path() / "out").string());
  const auto outcome = convertIntoCaptureOne(lightroomReader(source), options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.result);
  const auto& result = *outcome.result;
  const auto c1 = CatalogType::captureOne();
  // W1 is picked, Café rejected.
  EXPECT_EQ(reported(result, c1, Feature::pickFlags, "v20").size(), 2u)
      << ::testing::PrintToString(reported(result, c1, Feature::pickFlags, "v20"));
  const auto offsets = reported(result, c1, Feature::timeOffsets, "v20");
  EXPECT_NE(std::find(offsets.begin(), offsets.end(), kTokyo), offsets.end()) << ::testing::PrintToString(offsets);
  EXPECT_EQ(reported(result, c1, Feature::smartAlbums, "v20"), std::vector<std::string>{"Picked"});
  EXPECT_EQ(reported(result, c1, Feature::stacks, "v20").size(), 1u);
  // Develop settings are Capture One's own: no loss.
  EXPECT_EQ(reported(result, c1, Feature::developSettings, "v20"),
            std::vector<std::string>{"(the destination keeps it)"});
}

TEST_F(LossReport, LuminarNeoReportsTheEditsLuminarAIKeeps) {
  for (const auto version : {LuminarAppVersion::luminarAI, LuminarAppVersion::luminarNeo}) {
    LuminarCatalogCreatorOptions options("Converted",
                                         (folder.path() / ("out" + std::to_string(int(version)))).string());
    options.appVersion = version;
    options._copyReferencedMasterFiles = true;
    const auto outcome = convertIntoLuminar(lightroomReader(source), options);
    ASSERT_FALSE(outcome.error);
    ASSERT_TRUE(outcome.result);
    const auto& kind = catalogType(version);
    const auto edits = reported(*outcome.result, kind, Feature::developSettings);
    if (version == LuminarAppVersion::luminarNeo)
      EXPECT_NE(std::find(edits.begin(), edits.end(), kTokyo), edits.end()) << ::testing::PrintToString(edits);
    else
      EXPECT_EQ(edits, std::vector<std::string>{"(the destination keeps it)"});
    EXPECT_FALSE(reported(*outcome.result, kind, Feature::keywords).empty());
    EXPECT_FALSE(reported(*outcome.result, kind, Feature::positions).empty());
    EXPECT_EQ(reported(*outcome.result, kind, Feature::videos), std::vector<std::string>{"clip.mov"});
  }
}

}  // namespace
}  // namespace tremoline::kit
