// A raw file and the JPEG Lightroom keeps beside it as one photo ("RAW+JPEG"): the catalog names the
// JPEG only by its raw file's sidecar extensions, and the reader hands it on as the pair's second
// master.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "kit/conversion/conversion_coordinator.h"
#include "kit/folders/folders_catalog_creator.h"
#include "kit/lightroom/lightroom_catalog_helper.h"
#include "kit/reader/catalog_listing.h"
#include "support/file_text.h"
#include "support/image_fixtures.h"
#include "support/kit/lightroom/lightroom_fixture.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;
using tests::LightroomFixture;
using tests::LightroomImageRow;

// Two pairs (one JPEG spelt "jpg" on disk where the catalog lists "JPG", one JPEG missing), a JPEG
// whose only sidecar is its XMP, a raw file whose JPEG is also an image of its own, and a virtual
// copy of the first raw file.
class LightroomRawJpegPair : public ::testing::Test {
 protected:
  void SetUp() override {
    photos = folder.path() / "Photos";
    fs::create_directories(photos);
    const auto jpeg = *testing::sceneImage(30, 20).jpegData(0.9);
    testing::writeBytes(photos / "IMG_0001.CR2", jpeg);
    testing::writeBytes(photos / "IMG_0001.jpg", jpeg);
    testing::writeBytes(photos / "IMG_0002.NEF", jpeg);
    testing::writeBytes(photos / "plain.jpg", jpeg);
    testing::writeBytes(photos / "IMG_0003.CR2", jpeg);
    testing::writeBytes(photos / "IMG_0003.jpg", jpeg);
    catalogPath = folder.file("Pairs.lrcat");
    LightroomFixture f(catalogPath);
    const auto root = f.addFolder(f.addRootFolder(photos.string() + "/", "Photos"), "");
    LightroomImageRow raw;
    raw.fileFormat = "RAW";
    raw.rating = 4;
    const auto first = f.addMaster("RAW-1", root, "IMG_0001", raw);
    const auto second = f.addMaster("RAW-2", root, "IMG_0002", raw);
    f.db().execute(
        "UPDATE AgLibraryFile SET extension = 'NEF' WHERE id_local = (SELECT rootFile FROM Adobe_images "
        "WHERE id_local = ?)",
        {second});
    const auto plain = f.addMaster("PLAIN", root, "plain");
    const auto third = f.addMaster("RAW-3", root, "IMG_0003", raw);
    f.addMaster("JPEG-3", root, "IMG_0003");
    const auto sidecars = [&](std::int64_t image, const std::string& list) {
      f.db().execute(
          "UPDATE AgLibraryFile SET sidecarExtensions = ? WHERE id_local = (SELECT rootFile FROM "
          "Adobe_images WHERE id_local = ?)",
          {list, image});
    };
    sidecars(first, "JPG");
    sidecars(second, "xmp,JPG");
    sidecars(plain, "xmp");
    sidecars(third, "JPG");
    LightroomImageRow copy = raw;
    copy.uuid = "RAW-1-COPY";
    copy.masterImage = first;
    copy.copyName = "Copy 1";
    copy.rootFile =
        f.db().fetchValue<std::int64_t>("SELECT rootFile FROM Adobe_images WHERE id_local = ?", {first}).value();
    f.addImage(copy);
    f.close();
  }

  std::shared_ptr<LightroomCatalogHelper> loaded() {
    auto reader = LightroomCatalogHelper::make(catalogPath, {});
    EXPECT_TRUE(reader);
    reader->load(CatalogLoadingHint::standard);
    return reader;
  }

  // The masters by file name, and each one's alternate.
  static std::map<std::string, std::shared_ptr<LightroomMasterDefinition>> byFileName(
      const std::vector<MasterDefinitionPtr>& masters) {
    std::map<std::string, std::shared_ptr<LightroomMasterDefinition>> out;
    for (const auto& master : masters) {
      auto lightroom = std::dynamic_pointer_cast<LightroomMasterDefinition>(master);
      if (lightroom && lightroom->masterPath()) out[fs::path(*lightroom->masterPath()).filename().string()] = lightroom;
    }
    return out;
  }

  tests::TemporaryFolder folder;
  fs::path photos;
  std::string catalogPath;
};

TEST_F(LightroomRawJpegPair, EachPairIsTwoMastersThatNameEachOther) {
  const auto reader = loaded();
  const auto masters = byFileName(reader->masters(nullptr));
  std::set<std::string> names;
  for (const auto& [name, master] : masters) names.insert(name);
  // The JPEG is found as the disk spells it; the missing one keeps the catalog's spelling.
  const std::set<std::string> all{"IMG_0001.CR2", "IMG_0001.jpg", "IMG_0002.NEF", "IMG_0002.JPG",
                                  "plain.jpg",    "IMG_0003.CR2", "IMG_0003.jpg"};
  EXPECT_EQ(names, all);
  // A JPEG that is an image of its own is that image's master alone.
  ASSERT_EQ(reader->masters(nullptr).size(), 7u);
  EXPECT_EQ(masters.at("IMG_0003.jpg")->uuid(), "JPEG-3");
  EXPECT_FALSE(masters.at("IMG_0003.CR2")->alternateMasterUuid());
  for (const auto& [rawName, jpegName] :
       {std::pair{"IMG_0001.CR2", "IMG_0001.jpg"}, std::pair{"IMG_0002.NEF", "IMG_0002.JPG"}}) {
    const auto& raw = masters.at(rawName);
    const auto& jpeg = masters.at(jpegName);
    EXPECT_EQ(raw->alternateMasterUuid(), jpeg->uuid()) << rawName;
    EXPECT_EQ(jpeg->alternateMasterUuid(), raw->uuid()) << rawName;
    EXPECT_NE(jpeg->uuid(), raw->uuid());
    EXPECT_TRUE(raw->isTrulyRaw());
    EXPECT_FALSE(jpeg->isTrulyRaw());
    EXPECT_EQ(jpeg->fileFormat(), ImageType::JPG);
    EXPECT_EQ(fs::path(*jpeg->masterPath()).parent_path(), fs::path(*raw->masterPath()).parent_path());
    // The photo is the raw file's: its rating, its versions; the JPEG has none of its own.
    EXPECT_EQ(jpeg->metadata(), raw->metadata());
    EXPECT_FALSE(reader->versions(*jpeg)) << jpegName;
    EXPECT_TRUE(reader->master(jpeg->uuid())) << jpegName;
    EXPECT_TRUE(reader->masterIds().count(jpeg->uuid())) << jpegName;
  }
  EXPECT_EQ(masters.at("IMG_0001.jpg")->fileSize(), fs::file_size(photos / "IMG_0001.jpg"));
  EXPECT_FALSE(masters.at("IMG_0002.JPG")->fileSize()) << "no file is there";
  EXPECT_FALSE(masters.at("plain.jpg")->alternateMasterUuid());
  ASSERT_TRUE(reader->versions(*masters.at("IMG_0001.CR2")));
  EXPECT_EQ(reader->versions(*masters.at("IMG_0001.CR2"))->size(), 2u) << "the raw file keeps its virtual copy";
  // Nothing is left out for the pairs any more.
  EXPECT_TRUE(reader->readingLosses().empty());
}

// Another reading gives the same uuids; so do the reading a part at a time (the JPEG in its raw
// file's part) and the reading of the paths alone.
TEST_F(LightroomRawJpegPair, EveryReadingGivesTheSamePairs) {
  const auto first = byFileName(loaded()->masters(nullptr));
  const auto reader = loaded();
  std::map<std::string, std::string> uuids;
  std::map<std::string, std::size_t> partOf;
  std::size_t part = 0;
  ASSERT_TRUE(reader->forEachMasterChunk(nullptr, 1, [&](MasterChunk& chunk) {
    ++part;
    for (const auto& master : chunk.masters) {
      const auto name = fs::path(*master->masterPath()).filename().string();
      uuids[name] = master->uuid();
      partOf[name] = part;
    }
  }));
  ASSERT_EQ(uuids.size(), first.size());
  for (const auto& [name, master] : first) EXPECT_EQ(uuids[name], master->uuid()) << name;
  EXPECT_EQ(partOf["IMG_0001.jpg"], partOf["IMG_0001.CR2"]);
  EXPECT_EQ(partOf["IMG_0002.JPG"], partOf["IMG_0002.NEF"]);
  // Asked for alone, the JPEG is read with its raw file and handed on alone.
  const auto only = loaded()->masters(nullptr, std::set<std::string>{first.at("IMG_0001.jpg")->uuid()});
  ASSERT_EQ(only.size(), 1u);
  EXPECT_EQ(fs::path(*only.front()->masterPath()).filename(), "IMG_0001.jpg");
  std::set<std::string> paths;
  for (const auto& file : loaded()->masterFilePaths(nullptr))
    if (file.path) paths.insert(fs::path(*file.path).filename().string());
  EXPECT_EQ(paths, (std::set<std::string>{"IMG_0001.CR2", "IMG_0001.jpg", "IMG_0002.NEF", "IMG_0002.JPG", "plain.jpg",
                                          "IMG_0003.CR2", "IMG_0003.jpg"}));
  EXPECT_EQ(loaded()->masterFilePaths(nullptr).size(), 7u);
}

// A JPEG the catalog pairs with a raw file but that is not on disk is reported as missing by the
// run, and its raw file arrives.
TEST_F(LightroomRawJpegPair, AMissingJpegIsReportedAsMissing) {
  FoldersCatalogCreatorOptions options("Tree", (folder.path() / "out").string(), FolderLayoutType::Flat);
  options.copyReferencedMasterFiles_ = true;
  const auto outcome = convertIntoFolders(loaded(), options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.result);
  const auto log = outcome.result->csvData().value_or("");
  bool missingNamed = false;
  for (const auto& row : tremoline::tests::csvRows(log)) {
    const bool names = std::any_of(
        row.begin(), row.end(), [](const std::string& cell) { return cell.find("IMG_0002.JPG") != std::string::npos; });
    const bool missing = std::any_of(row.begin(), row.end(), [](const std::string& cell) {
      return cell.find("issing") != std::string::npos || cell.find("not found") != std::string::npos;
    });
    missingNamed = missingNamed || (names && missing);
  }
  EXPECT_TRUE(missingNamed) << log;
  std::set<std::string> arrived;
  for (const auto& entry : fs::recursive_directory_iterator(folder.path() / "out"))
    arrived.insert(entry.path().filename().string());
  EXPECT_TRUE(arrived.count("IMG_0002.NEF"));
  EXPECT_TRUE(arrived.count("IMG_0001.jpg")) << "the JPEG that is there arrives beside its raw file";
}

// A pair's file is looked up by its partner when that is written: releasing a written raw file
// keeps its versions known, while a photo of no pair lets them go.
TEST_F(LightroomRawJpegPair, ReleasedPairsKeepTheirVersions) {
  const auto reader = loaded();
  ConversionCoordinator coordinator(reader, nullptr);
  std::exception_ptr error;
  auto subscription =
      coordinator.prepare().subscribe([](const CatalogReadingProgress&) {}, [&](std::exception_ptr e) { error = e; });
  ASSERT_FALSE(error);
  ASSERT_TRUE(coordinator.version("RAW-1") && coordinator.version("PLAIN"));
  coordinator.releaseWrittenPhotos({"RAW-1", "PLAIN"});
  EXPECT_TRUE(coordinator.version("RAW-1"));
  EXPECT_TRUE(coordinator.version("RAW-1-COPY"));
  const auto rawVersions = reader->versions(*reader->master("RAW-1"));
  ASSERT_TRUE(rawVersions);
  EXPECT_EQ(rawVersions->size(), 2u);
  EXPECT_FALSE(coordinator.version("PLAIN"));
  EXPECT_THROW(reader->versions(*reader->master("PLAIN")), CatalogError);
}

}  // namespace
}  // namespace tremoline::kit
