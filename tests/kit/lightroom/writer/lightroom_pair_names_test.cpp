// The two files of a RAW+JPEG pair reach a new Lightroom catalog side by side under one name, as
// Lightroom finds a raw file's JPEG: beside it, by its sidecar extension.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>

#include "core/db/database.h"
#include "kit/lightroom/creator/lightroom_catalog_creator.h"
#include "kit/lightroom/lightroom_catalog_helper.h"
#include "kit/reader/catalog_helper_factory.h"
#include "support/kit/lightroom/lightroom_catalog_invariants.h"
#include "support/kit/lightroom/lightroom_pair_clashes.h"
#include "support/kit/photos/photos_library_fixture.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

std::string bytesOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Pairs whose JPEG or raw file meets another photo's name, and one met by a photo after it: each
// raw file's row names a JPEG lying beside it with the pair's own bytes, and no copy is left that
// no row names. Written in one part and a master a part, with and without XMP sidecars.
TEST(LightroomPairNames, APairMeetingAnotherPhotosNameKeepsItsFilesTogether) {
  for (const std::size_t mastersPerPart : {std::size_t{512}, std::size_t{1}}) {
    for (const bool xmp : {false, true}) {
      SCOPED_TRACE("parts of " + std::to_string(mastersPerPart) + (xmp ? ", with XMP" : ""));
      tests::TemporaryFolder folder;
      const auto source = testing::buildPairClashesLightroomCatalog(folder.path() / "source");
      LightroomCatalogCreatorOptions options("Pairs", LRLibraryVersion::v12, (folder.path() / "out").string());
      options._copyReferencedMasterFiles = true;
      options._exportSidecarXMP = xmp;
      options._mastersPerPart = mastersPerPart;
      const auto outcome = convertIntoLightroom(LightroomCatalogHelper::make(source, {}), options);
      ASSERT_FALSE(outcome.error);
      ASSERT_TRUE(outcome.result && outcome.catalogPath);
      EXPECT_EQ(testing::lightroomCatalogProblems(*outcome.catalogPath), std::vector<std::string>{});
      std::map<std::string, testing::PairClashPhoto> photos;
      for (const auto& photo : testing::pairClashesPhotos()) photos[photo.uuid] = photo;
      core::db::Database db(*outcome.catalogPath);
      std::set<fs::path> named;
      std::size_t images = 0;
      for (const auto& row :
           db.fetchAll("SELECT i.id_global, r.absolutePath || fo.pathFromRoot || f.baseName, f.extension, "
                       "f.sidecarExtensions FROM Adobe_images i JOIN AgLibraryFile f ON f.id_local = i.rootFile JOIN "
                       "AgLibraryFolder fo ON fo.id_local = f.folder JOIN AgLibraryRootFolder r ON r.id_local = "
                       "fo.rootFolder")) {
        ++images;
        const auto& photo = photos.at(row.require<std::string>(0));
        const std::string base = row.require<std::string>(1);
        const fs::path file = base + "." + row.require<std::string>(2);
        EXPECT_EQ(bytesOf(file), testing::pairClashesFileBytes(photo.file)) << file;
        named.insert(file);
        const auto sidecars = row.require<std::string>(3);
        if (photo.jpeg.empty()) {
          EXPECT_NE(sidecars, "JPG") << file;
          if (xmp) named.insert(fs::path(base + ".xmp"));
          continue;
        }
        ASSERT_EQ(sidecars, "JPG") << file;
        // Lightroom looks for the JPEG beside its raw file, under the raw file's name.
        const fs::path jpeg = base + ".JPG";
        EXPECT_EQ(bytesOf(jpeg), testing::pairClashesFileBytes(photo.jpeg)) << jpeg;
        named.insert(jpeg);
        if (xmp) named.insert(fs::path(base + ".xmp"));
      }
      EXPECT_EQ(images, photos.size());
      for (const auto& entry : fs::recursive_directory_iterator(folder.path() / "out" / "Masters")) {
        if (!entry.is_regular_file()) continue;
        EXPECT_TRUE(named.count(entry.path())) << entry.path() << " is named by no row";
      }
      for (const auto& path : named) EXPECT_TRUE(fs::exists(path)) << path;
      EXPECT_EQ(outcome.result->masterCount().actual, 6) << outcome.result->csvData().value_or("");
    }
  }
}

// A Photos library keeps a pair's JPEG as "<uuid>.jpeg" under the name "IMG_1997.JPG": the raw
// file's row names the JPEG by the extension its copy has, not by the library file's.
TEST(LightroomPairNames, ARawFilesRowNamesItsJpegByTheCopysExtension) {
  tests::TemporaryFolder folder;
  const auto library = tremoline::testing::buildPhotosSampleLibrary(
                           folder.path(), tremoline::testing::currentPhotosGenerations()[2], "Sample", true, true)
                           .package;
  LightroomCatalogCreatorOptions options("Pairs", LRLibraryVersion::v12, (folder.path() / "out").string());
  options._copyReferencedMasterFiles = true;
  const auto outcome = convertIntoLightroom(CatalogHelperFactory::getCatalogHelper(library.string(), {}), options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.catalogPath);
  core::db::Database db(*outcome.catalogPath);
  std::set<std::string> sidecars;
  for (const auto& row :
       db.fetchAll("SELECT r.absolutePath || fo.pathFromRoot || f.baseName, f.sidecarExtensions FROM AgLibraryFile f "
                   "JOIN AgLibraryFolder fo ON fo.id_local = f.folder JOIN AgLibraryRootFolder r ON r.id_local = "
                   "fo.rootFolder WHERE f.sidecarExtensions NOT IN ('', 'xmp')")) {
    const auto file = fs::path(row.require<std::string>(0) + "." + row.require<std::string>(1));
    sidecars.insert(file.filename().string());
    EXPECT_TRUE(fs::is_regular_file(file)) << file << " is named as a sidecar but is not there";
  }
  EXPECT_TRUE(sidecars.count("IMG_1997.JPG")) << ::testing::PrintToString(sidecars);
}

}  // namespace
}  // namespace tremoline::kit
