#include <gtest/gtest.h>

#include <filesystem>

#include "kit/folders/folders_catalog_creator.h"
#include "kit/reader/catalog_helper_factory.h"
#include "kit/sidecars/sidecar_definitions.h"
#include "support/image_fixtures.h"
#include "support/kit/folder_fixture.h"
#include "support/kit/lightroom/lightroom_fixture.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

TEST(LightroomToFolders, SidecarsCarryTheCatalogsMetadata) {
  tests::TemporaryFolder folder;
  const fs::path photos = folder.path() / "Photos";
  testing::writeBytes(photos / "2019" / "IMG_1.jpg", testing::datedJpeg(std::nullopt, std::nullopt));
  const std::string catalogPath = folder.file("Main.lrcat");
  {
    tests::LightroomFixture f(catalogPath);
    f.setVariable("Adobe_storeProviderID", std::string("CATALOG-UUID-1"));
    const auto root = f.addRootFolder(photos.string() + "/", "Photos", std::string("Photos/"));
    const auto year = f.addFolder(root, "2019/");
    tests::LightroomImageSpec imageFields;
    imageFields.colorLabels = "Red";
    imageFields.rating = 3;
    const auto image = f.addMaster("M1", year, "IMG_1", imageFields);
    f.addIptc(image, std::string("A caption"), std::string("(c) Someone"));
    const auto travel = f.addKeyword("K1", std::string("Travel"), std::nullopt);
    const auto paris = f.addKeyword("K2", std::string("Paris"), travel);
    f.tagImage(image, paris);
    f.close();
  }
  auto reader = CatalogHelperFactory::getCatalogHelper(catalogPath, {});
  ASSERT_TRUE(reader);
  FoldersCatalogCreatorOptions options("Out", (folder.path() / "dest").string(), FolderLayoutType::YearMonthDay);
  options.copyReferencedMasterFiles_ = true;
  options.exportSidecarXMP_ = true;
  auto outcome = convertIntoFolders(reader, options);
  ASSERT_TRUE(outcome.result);
  EXPECT_FALSE(outcome.error);
  EXPECT_EQ(outcome.result->masterCount().actual, 1);

  const fs::path copy = folder.path() / "dest" / "Out" / "Masters" / "2019" / "6" / "22" / "IMG_1.jpg";
  ASSERT_TRUE(fs::exists(copy)) << ::testing::PrintToString(testing::treeListing(folder.path() / "dest"));
  auto sidecar = readXMPSideCar((copy.parent_path() / "IMG_1.xmp").string());
  ASSERT_TRUE(sidecar) << outcome.result->description()
                       << ::testing::PrintToString(testing::treeListing(folder.path() / "dest"));
  EXPECT_EQ(sidecar->rating, 3);
  EXPECT_EQ(sidecar->label, "Red");
  EXPECT_EQ(sidecar->caption, "A caption");
  EXPECT_EQ(sidecar->copyright, "(c) Someone");
  EXPECT_EQ(sidecar->keywords, std::vector<std::string>{"Travel|Paris"});
}

}  // namespace
}  // namespace tremoline::kit
