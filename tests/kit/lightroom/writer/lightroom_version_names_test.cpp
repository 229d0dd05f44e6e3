// The versions of a photo whose original version is gone (an Aperture library where the user deleted
// it and kept later versions): Lightroom gives the first of them the photo's own row, which has no
// name of its own, and the others are virtual copies with theirs.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/db/database.h"
#include "kit/conversion/destination_capabilities.h"
#include "kit/lightroom/creator/lightroom_catalog_creator.h"
#include "kit/reader/catalog_helper_factory.h"
#include "support/image_fixtures.h"
#include "support/kit/aperture/aperture_fixture.h"
#include "support/kit/listing/capability_losses.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

TEST(LightroomVersionNames, TheNameOfAVersionWrittenAsItsPhotosOwnRowIsReportedLost) {
  tests::TemporaryFolder folder;
  std::string library;
  {
    tests::ApertureFixture f(folder.path().string(), "Kept Versions");
    f.addImportGroup("IMPORT-1", "2013-05-11 @ 09:20:00 PM", 390000000);
    const auto bytes = *::tremoline::testing::sceneImage(64, 48).jpegData(0.8);
    tests::ApertureMasterRow master;
    master.uuid = "M-1";
    master.imagePath = "2013/05/11/20130511-230000/IMG_0300.JPG";
    master.name = "IMG_0300";
    master.originalVersionUuid = "V-1";
    master.fileSize = static_cast<std::int64_t>(bytes.size());
    const auto id = f.addMaster(master);
    f.writeMasterFile(master.imagePath, std::string(bytes.begin(), bytes.end()));
    const auto version = [&](const char* uuid, const char* name, std::int64_t number, bool original, bool trashed) {
      tests::ApertureVersionSpec row;
      row.uuid = uuid;
      row.masterId = id;
      row.masterUuid = "M-1";
      row.name = std::string(name);
      row.versionNumber = number;
      row.isOriginal = original;
      row.isInTrash = trashed;
      row.showInLibrary = !trashed;
      f.addVersion(row);
    };
    version("V-1", "IMG_0300", 1, true, true);
    version("V-2", "Harbour at dusk", 2, false, false);
    version("V-3", "Harbour in black and white", 3, false, false);
    library = f.libraryPath();
    f.close();
  }
  LightroomCatalogCreatorOptions options("Out", LRLibraryVersion::v12, (folder.path() / "lr").string());
  const auto outcome = convertIntoLightroom(CatalogHelperFactory::getCatalogHelper(library, {}), options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.result && outcome.catalogPath);
  core::db::Database db(*outcome.catalogPath);
  std::set<std::string> copies;
  for (const auto& row : db.fetchAll("SELECT copyName FROM Adobe_images WHERE copyName IS NOT NULL"))
    copies.insert(row.require<std::string>(0));
  ASSERT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM Adobe_images"), 2);
  const auto* loss =
      DestinationCapabilities::of(CatalogType::lightroom(), "")->loss(DestinationFeature::titlesAndCaptions);
  ASSERT_TRUE(loss);
  // The first version is the photo itself, its own row; the second keeps its name as a virtual copy.
  EXPECT_EQ(copies, std::set<std::string>{"Harbour in black and white"});
  EXPECT_EQ(testing::namesReportedLost(*outcome.result, *loss), std::vector<std::string>{"IMG_0300.JPG"});
}

}  // namespace
}  // namespace tremoline::kit
