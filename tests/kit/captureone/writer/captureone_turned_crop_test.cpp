// Crops and turns of photos whose files are stored on their side, on the way into Capture One and
// back into Lightroom.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "kit/captureone/creator/captureone_catalog_creator.h"
#include "kit/lightroom/creator/lightroom_catalog_creator.h"
#include "kit/reader/catalog_helper_factory.h"
#include "support/kit/lightroom/lightroom_turned_crops.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

CatalogHelperConfiguration withoutFileMetadata() {
  return CatalogHelperConfiguration{
      CatalogHelperConfigurationOption(CatalogHelperConfigurationOption::Case::skipReadMetadataFromDisk)};
}

// Lightroom and Capture One both keep a crop in the file's own pixels: a photo turned by its
// file's orientation, turned further or mirrored by the user, keeps its rectangle and the way it
// is shown, in Capture One and back in Lightroom.
TEST(CaptureOneTurnedCrops, ATurnedOrMirroredPhotoKeepsItsCropAndItsOrientation) {
  tests::TemporaryFolder folder;
  const auto source = testing::buildTurnedAndMirroredCropsLightroomCatalog(folder.path() / "source");
  const auto expected = testing::shownGeometryByFile(source, withoutFileMetadata());
  ASSERT_EQ(expected.size(), 20u);
  for (const auto& [name, geometry] : expected) {
    EXPECT_EQ(geometry.orientation, testing::shownInLightroom(name)) << name << " as read from Lightroom";
    EXPECT_NE(geometry.crop.find("crop.width"), std::string::npos) << name;
  }

  CaptureOneCatalogCreatorOptions options("Turned", CaptureOneLibraryVersion::v23, (folder.path() / "c1").string());
  options._copyReferencedMasterFiles = true;
  const auto c1 = convertIntoCaptureOne(CatalogHelperFactory::getCatalogHelper(source, withoutFileMetadata()), options);
  ASSERT_FALSE(c1.error);
  ASSERT_TRUE(c1.catalogPath);
  const auto package = fs::path(*c1.catalogPath).parent_path().string();
  EXPECT_EQ(testing::shownGeometryByFile(package, {}), expected);

  LightroomCatalogCreatorOptions back("Back", LRLibraryVersion::v12, (folder.path() / "back").string());
  back._copyReferencedMasterFiles = true;
  const auto lightroom = convertIntoLightroom(CatalogHelperFactory::getCatalogHelper(package, {}), back);
  ASSERT_FALSE(lightroom.error);
  ASSERT_TRUE(lightroom.catalogPath);
  EXPECT_EQ(testing::shownGeometryByFile(*lightroom.catalogPath, withoutFileMetadata()), expected);
}

}  // namespace
}  // namespace tremoline::kit
