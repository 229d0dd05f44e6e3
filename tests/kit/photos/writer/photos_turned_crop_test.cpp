// Crops and turns of photos whose files are stored on their side, through Apple Photos and back
// into Lightroom.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "kit/conversion/conversion_run.h"
#include "kit/lightroom/creator/lightroom_catalog_creator.h"
#include "kit/photos/creator/new_apple_photos_catalog_creator.h"
#include "kit/reader/catalog_helper_factory.h"
#include "support/kit/lightroom/lightroom_turned_crops.h"
#include "support/kit/photos/into_photos_run.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

CatalogHelperConfiguration withoutFileMetadata() {
  return CatalogHelperConfiguration{
      CatalogHelperConfigurationOption(CatalogHelperConfigurationOption::Case::skipReadMetadataFromDisk)};
}

// A photo turned further or mirrored by the user in Lightroom is shown so in Photos, with its
// crop, and comes back to Lightroom as it left.
TEST(PhotosTurnedCrops, ATurnedOrMirroredPhotoKeepsItsCropAndItsOrientation) {
  tests::TemporaryFolder folder;
  const auto source = testing::buildTurnedAndMirroredCropsLightroomCatalog(folder.path() / "source");
  const auto expected = testing::shownGeometryByFile(source, withoutFileMetadata());
  ASSERT_EQ(expected.size(), 20u);

  NewApplePhotosCatalogCreatorOptions intoPhotos("Turned", (folder.path() / "photos").string());
  intoPhotos._copyReferencedMasterFiles = true;
  const auto photos =
      testing::convertIntoPhotos(CatalogHelperFactory::getCatalogHelper(source, withoutFileMetadata()), intoPhotos);
  ASSERT_TRUE(photos.written);
  for (const auto& [name, geometry] : testing::shownGeometryByFile(photos.bundle.string(), {}))
    EXPECT_EQ(geometry.orientation, testing::shownInLightroom(name)) << name << " in Photos";

  LightroomCatalogCreatorOptions back("Back", LRLibraryVersion::v12, (folder.path() / "back").string());
  back._copyReferencedMasterFiles = true;
  const auto lightroom = convertIntoLightroom(CatalogHelperFactory::getCatalogHelper(photos.bundle.string(), {}), back);
  ASSERT_FALSE(lightroom.error);
  ASSERT_TRUE(lightroom.catalogPath);
  EXPECT_EQ(testing::shownGeometryByFile(*lightroom.catalogPath, withoutFileMetadata()), expected);
}

}  // namespace
}  // namespace tremoline::kit
