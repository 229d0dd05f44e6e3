// A catalog copied from a Mac together with its photos: the Mac kept the file and folder names
// decomposed (NFD) on disk while the catalog records them composed (NFC).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "kit/lightroom/lightroom_catalog_helper.h"
#include "support/kit/lightroom/lightroom_fixture.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

TEST(LightroomUnicodeNames, MastersSpeltInAnotherFormOnDiskAreFound) {
  tests::TemporaryFolder folder;
  const std::string tripNFC = "Ausfl\u00fcge/", tripNFD = "Ausflu\u0308ge";
  const auto bridge = [](const char* umlaut, int n) {
    return std::string("Br") + umlaut + "cke_" + (n < 10 ? "0" : "") + std::to_string(n);
  };
  const fs::path photos = folder.path() / "Bilder";
  fs::create_directories(photos / tripNFD);
  // An ASCII name first: what the reader learns from it about the folder holds for the others too.
  std::ofstream(photos / tripNFD / "IMG_0001.jpg") << "bytes";
  for (int n = 1; n <= 16; ++n) std::ofstream(photos / tripNFD / (bridge("u\u0308", n) + ".jpg")) << "bytes";
  const auto catalog = folder.file("Reise.lrcat");
  {
    tests::LightroomFixture f(catalog);
    const auto root = f.addRootFolder("/Volumes/Macintosh HD/Users/anna/Bilder/", "Bilder", std::string("Bilder/"));
    const auto trip = f.addFolder(root, tripNFC);
    f.addMaster("ASCII", trip, "IMG_0001");
    for (int n = 1; n <= 16; ++n) f.addMaster("M" + std::to_string(n), trip, bridge("\u00fc", n));
    f.close();
  }
  CatalogHelperConfiguration configuration{
      CatalogHelperConfigurationOption(CatalogHelperConfigurationOption::Case::skipReadMetadataFromDisk)};
  auto reader = LightroomCatalogHelper::make(catalog, configuration);
  ASSERT_TRUE(reader);
  reader->load(CatalogLoadingHint::standard);
  const auto masters = reader->masters(nullptr);
  ASSERT_EQ(masters.size(), 17u);
  int found = 0;
  for (const auto& master : masters) {
    ASSERT_TRUE(master->masterPath());
    if (fs::is_regular_file(*master->masterPath()))
      ++found;
    else
      ADD_FAILURE() << *master->masterPath();
  }
  EXPECT_EQ(found, 17);
}

}  // namespace
}  // namespace tremoline::kit
