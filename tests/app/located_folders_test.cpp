// The folders a user located for a catalog's offline volumes and missing root folders: kept per
// catalog across launches, handed to the volume service as its maps, and a bad file never stops the
// program.

#include "app/located_folders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "platform/volumes/volume_service.h"
#include "support/temporary_folder.h"

namespace tremoline::app {
namespace {

namespace fs = std::filesystem;

void writeText(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

TEST(LocatedFolders, AreKeptPerCatalogForTheNextLaunchAndBecomeTheVolumeServicesMaps) {
  tests::TemporaryFolder home;
  const auto file = home.path() / "state" / "located-folders.json";
  const auto moved = home.path() / "Moved Disk";
  const auto pictures = home.path() / "写真";
  fs::create_directories(moved);
  fs::create_directories(pictures);
  const std::string wedding = (home.path() / "Wedding" / "Catalog.lrcat").string();
  const std::string holiday = (home.path() / "Holiday" / "Catalog.lrcat").string();
  {
    LocatedFolders located(file);
    EXPECT_FALSE(located.loadError());
    EXPECT_TRUE(located.catalog(wedding).empty());
    located.locateVolume(wedding, "Travel Disk", moved.string());
    located.locateFolder(wedding, "C:\\Users\\Anna\\Pictures", home.path().string());
    // Located again: the newer folder replaces the older.
    located.locateFolder(wedding, "C:\\Users\\Anna\\Pictures", pictures.string());
    located.locateFolder(wedding, "/Users/anna/Pictures", pictures.string());
  }
  LocatedFolders again(file);
  EXPECT_FALSE(again.loadError());
  const auto kept = again.catalog(wedding);
  EXPECT_EQ(kept.volumes, (std::map<std::string, std::string>{{"Travel Disk", moved.string()}}));
  ASSERT_EQ(kept.folders.size(), 2u);
  EXPECT_EQ(kept.folders[0], (std::pair<std::string, std::string>{"C:\\Users\\Anna\\Pictures", pictures.string()}));
  EXPECT_EQ(kept.folders[1], (std::pair<std::string, std::string>{"/Users/anna/Pictures", pictures.string()}));
  // The same catalog named another way is the same catalog; another catalog has none.
  EXPECT_EQ(again.catalog((home.path() / "Wedding" / "." / "Catalog.lrcat").string()), kept);
  EXPECT_TRUE(again.catalog(holiday).empty());

  platform::VolumeService volumes;
  volumes.addVolumeMapping("Left Over", home.path().string());
  again.applyTo(wedding, volumes);
  EXPECT_EQ(volumes.volumeMap(), kept.volumes);
  EXPECT_EQ(volumes.pathMap().size(), 2u);
  EXPECT_EQ(volumes.localMountPoint("Travel Disk"), moved.string());
  // A catalog without located folders leaves no map of another behind.
  again.applyTo(holiday, volumes);
  EXPECT_TRUE(volumes.volumeMap().empty());
  EXPECT_TRUE(volumes.pathMap().empty());
}

TEST(LocatedFolders, RefuseWhatIsNoFolderAndReadABadFileAsEmpty) {
  tests::TemporaryFolder home;
  const auto file = home.path() / "located-folders.json";
  LocatedFolders located(file);
  const std::string catalog = home.file("Catalog.lrcat");
  writeText(home.path() / "a file", "x");
  EXPECT_THROW(located.locateVolume(catalog, "Travel Disk", ""), std::invalid_argument);
  EXPECT_THROW(located.locateVolume(catalog, "Travel Disk", home.file("a file")), std::invalid_argument);
  EXPECT_THROW(located.locateVolume(catalog, "Travel Disk", home.file("missing")), std::invalid_argument);
  EXPECT_THROW(located.locateVolume(catalog, "", home.path().string()), std::invalid_argument);
  EXPECT_THROW(located.locateFolder(catalog, "Pictures", home.path().string()), std::invalid_argument);
  EXPECT_TRUE(located.catalog(catalog).empty());
  EXPECT_FALSE(fs::exists(file));

  for (const char* bad : {"not json", "[1, 2]"}) {
    writeText(file, bad);
    LocatedFolders broken(file);
    EXPECT_TRUE(broken.loadError()) << bad;
    EXPECT_TRUE(broken.catalog(catalog).empty());
  }
  // One bad entry is left out; the others are read.
  writeText(file, R"({"/a/Catalog.lrcat": {"volumes": {"Disk": 3}},
                      "/b/Catalog.lrcat": {"volumes": {"Disk": "/media/b"}, "folders": [["/Users/b", "/home/b"]]}})");
  LocatedFolders partly(file);
  EXPECT_FALSE(partly.loadError());
  EXPECT_TRUE(partly.catalog("/a/Catalog.lrcat").empty());
  EXPECT_EQ(partly.catalog("/b/Catalog.lrcat").volumes.at("Disk"), "/media/b");
  EXPECT_EQ(partly.catalog("/b/Catalog.lrcat").folders.size(), 1u);
}

}  // namespace
}  // namespace tremoline::app
