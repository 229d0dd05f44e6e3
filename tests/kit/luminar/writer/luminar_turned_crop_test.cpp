// Crops of photos whose files are stored on their side, on the way into Luminar and out again.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "kit/lightroom/creator/lightroom_catalog_creator.h"
#include "kit/luminar/creator/luminar_catalog_creator.h"
#include "kit/reader/catalog_helper_factory.h"
#include "kit/reader/catalog_listing.h"
#include "support/kit/lightroom/lightroom_turned_crops.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

CatalogHelperConfiguration withoutFileMetadata() {
  return CatalogHelperConfiguration{
      CatalogHelperConfigurationOption(CatalogHelperConfigurationOption::Case::skipReadMetadataFromDisk)};
}

// The geometry each version shows, by file name: its size, turn, crop and straighten.
std::map<std::string, std::string> geometryByFile(const std::string& path, const CatalogHelperConfiguration& config) {
  auto reader = CatalogHelperFactory::getCatalogHelper(path, config);
  reader->load(CatalogLoadingHint::standard);
  std::map<std::string, std::string> out;
  const auto listing = catalogListing(reader, {"versions"});
  for (const auto& row : listing.section("versions")->rows) {
    std::string text;
    for (const auto& field : row.fields) {
      const auto& n = field.name;
      if (n == "width" || n == "height" || n == "rotation" || n.rfind("crop.", 0) == 0 ||
          n.rfind("straighten.", 0) == 0)
        text += " " + n + "=" + listingValueText(field.value);
    }
    out[fs::path(row.matchKey.substr(0, row.matchKey.find('|'))).filename().string()] = text;
  }
  return out;
}

class LuminarTurnedCrops : public ::testing::TestWithParam<LuminarAppVersion> {};

// Lightroom and Luminar both keep a crop in the file's own pixels. A photo turned by its file's
// orientation keeps the rectangle it was cropped to through Luminar and back into Lightroom.
TEST_P(LuminarTurnedCrops, ACropOfATurnedPhotoComesBackOnTheSamePixels) {
  tests::TemporaryFolder folder;
  const auto source = testing::buildTurnedCropsLightroomCatalog(folder.path() / "source");
  const auto expected = geometryByFile(source, withoutFileMetadata());
  ASSERT_EQ(expected.size(), 6u);

  LuminarCatalogCreatorOptions options("Turned", (folder.path() / "luminar").string());
  options.appVersion = GetParam();
  options._copyReferencedMasterFiles = true;
  const auto luminar =
      convertIntoLuminar(CatalogHelperFactory::getCatalogHelper(source, withoutFileMetadata()), options);
  ASSERT_FALSE(luminar.error);
  ASSERT_TRUE(luminar.catalogPath);
  EXPECT_EQ(geometryByFile(*luminar.catalogPath, {}), expected);

  LightroomCatalogCreatorOptions back("Back", LRLibraryVersion::v12, (folder.path() / "back").string());
  back._copyReferencedMasterFiles = true;
  const auto lightroom = convertIntoLightroom(CatalogHelperFactory::getCatalogHelper(*luminar.catalogPath, {}), back);
  ASSERT_FALSE(lightroom.error);
  ASSERT_TRUE(lightroom.catalogPath);
  EXPECT_EQ(geometryByFile(*lightroom.catalogPath, withoutFileMetadata()), expected);
}

// A photo turned further or mirrored by the user in Lightroom is shown so in Luminar, with its
// crop, and comes back to Lightroom as it left.
TEST_P(LuminarTurnedCrops, ATurnedOrMirroredPhotoKeepsItsCropAndItsOrientation) {
  tests::TemporaryFolder folder;
  const auto source = testing::buildTurnedAndMirroredCropsLightroomCatalog(folder.path() / "source");
  const auto expected = testing::shownGeometryByFile(source, withoutFileMetadata());
  ASSERT_EQ(expected.size(), 20u);

  LuminarCatalogCreatorOptions options("Turned", (folder.path() / "luminar").string());
  options.appVersion = GetParam();
  options._copyReferencedMasterFiles = true;
  const auto luminar =
      convertIntoLuminar(CatalogHelperFactory::getCatalogHelper(source, withoutFileMetadata()), options);
  ASSERT_FALSE(luminar.error);
  ASSERT_TRUE(luminar.catalogPath);
  EXPECT_EQ(testing::shownGeometryByFile(*luminar.catalogPath, {}), expected);

  LightroomCatalogCreatorOptions back("Back", LRLibraryVersion::v12, (folder.path() / "back").string());
  back._copyReferencedMasterFiles = true;
  const auto lightroom = convertIntoLightroom(CatalogHelperFactory::getCatalogHelper(*luminar.catalogPath, {}), back);
  ASSERT_FALSE(lightroom.error);
  ASSERT_TRUE(lightroom.catalogPath);
  EXPECT_EQ(testing::shownGeometryByFile(*lightroom.catalogPath, withoutFileMetadata()), expected);
}

INSTANTIATE_TEST_SUITE_P(Generations, LuminarTurnedCrops,
                         ::testing::Values(LuminarAppVersion::luminar4, LuminarAppVersion::luminarAI),
                         [](const auto& info) {
                           return info.param == LuminarAppVersion::luminar4 ? std::string("Luminar4")
                                                                            : std::string("LuminarAI");
                         });

}  // namespace
}  // namespace tremoline::kit
