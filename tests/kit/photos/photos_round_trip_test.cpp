// The sample Photos library into Lightroom Classic, compared field by field through the listing.
// Photos keeps its managed originals under new names (the asset's uuid); rows are paired by the
// names the photos had when they were imported, which the writers give the copies.

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <map>

#include "core/db/database.h"
#include "kit/finder/finder_catalog_integrity.h"
#include "kit/folders/finder_catalog_helper.h"
#include "kit/folders/folders_catalog_creator.h"
#include "kit/lightroom/creator/lightroom_catalog_creator.h"
#include "kit/lightroom/lightroom_catalog_helper.h"
#include "kit/reader/catalog_helper_factory.h"
#include "support/file_text.h"
#include "support/kit/lightroom/lightroom_full_catalog.h"
#include "support/kit/listing/capability_losses.h"
#include "support/kit/listing/listing_losses.h"
#include "support/kit/listing/same_content.h"
#include "support/kit/photos/photos_library_fixture.h"
#include "support/scoped_time_zone.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;
using testing::AllowedLoss;

std::vector<AllowedLoss> with(std::vector<AllowedLoss> losses, const std::vector<AllowedLoss>& more) {
  losses.insert(losses.end(), more.begin(), more.end());
  return losses;
}

// What Lightroom records of its own: it names a photo or video by its file and its title.
testing::ListingLosses lightroomRecordings() {
  return [own = testing::ownRecordingsOf(CatalogType::lightroom())](const CatalogListing& expected,
                                                                    const CatalogListing& actual) {
    return testing::joined(own(expected, actual), testing::namesOfTheirFilesOrTitles(
                                                      expected, "Lightroom names a photo by its file and its title"));
  };
}

// What Lightroom holds otherwise, with the reason; what it has no place for comes from its row of
// the capability table, where the run names it.
std::vector<AllowedLoss> photosIntoLightroomLosses() {
  return testing::joined(
      testing::joined(testing::lightroomCatalogRecording(), testing::lightroomSetsUnpaired()),
      {
          {"masters", "reference", "Lightroom refers to every master it holds, the copies of managed originals too"},
          {"masters", "resolvedPath", "the managed originals are copied into the catalog's folder"},
          {"videos", "resolvedBy", "the new catalog records its videos relative to itself"},
          {"videos", "title", "the Lightroom writer writes no title for a video"},
          {"versions", "orientation", "Lightroom keeps the turn on the image, which is its master",
           "IMG_1013.jpeg|master"},
          {"versions", "width", "Lightroom gives an edited version its cropped size", "IMG_1005.jpeg|master"},
          {"versions", "height", "Lightroom gives an edited version its cropped size", "IMG_1005.jpeg|master"},
          {"versions", "curves.*", "Lightroom steps its curve points by 1/255", "IMG_1005.jpeg|master"},
          {"versions", "details.*",
           "Photos' sharpening and noise reduction are not carried into Lightroom's develop text",
           "IMG_1005.jpeg|master"},
          {"versions", "light.brightness", "Lightroom has no brightness of Photos' kind", "IMG_1005.jpeg|master"},
          {"versions", "whiteBalance.tint", "Photos' tint is converted onto Lightroom's scale", "IMG_1005.jpeg|master"},
          {"folders", "", "the writer's collection sets that hold the library's albums and projects", "All Albums",
           true},
          {"folders", "", "the writer's collection sets that hold the library's albums and projects", "All Projects",
           true},
          {"albums", "parent", "the library's top albums hang below the writer's \"All Albums\" set", "album:Trip"},
          {"folders", "parent", "the library's top folders hang below the writer's \"All Albums\" set", "Travel"},
          {"keywords", "", "the writer's keywords of the preview collections", "Missing Photos preview", true},
          // The library lists its RAW+JPEG photo by the raw file; Lightroom keeps the JPEG as that
          // file's sidecar, which its reader hands on as the pair's second master.
          {"masters", "", "Lightroom keeps the JPEG of the RAW+JPEG pair as its raw file's sidecar", "IMG_1003.jpeg",
           true},
          {"imports", "masters", "Lightroom keeps the JPEG of the RAW+JPEG pair as its raw file's sidecar"},
      });
}

// The library's albums and folders sit in Lightroom below the writer's "All Albums" set.
testing::MatchKeyRewrite withoutAllAlbums(testing::MatchKeyRewrite rewrite) {
  return [rewrite](const std::string& section, const std::string& key) {
    auto rewritten = rewrite(section, key);
    for (const std::string prefix : {"album:All Albums/", "All Albums/"})
      if (rewritten.rfind(prefix, 0) == 0)
        rewritten = rewritten.substr(0, prefix.size() - 11) + rewritten.substr(prefix.size());
    return rewritten;
  };
}

TEST(PhotosRoundTrip, IntoLightroomEveryFieldLightroomHoldsIsKept) {
  tests::ScopedTimeZone zone("UTC");
  tests::TemporaryFolder folder;
  const auto sample =
      tremoline::testing::buildPhotosSampleLibrary(folder.path(), tremoline::testing::currentPhotosGenerations()[4]);
  const auto open = [&] {
    return CatalogHelperFactory::getCatalogHelper(sample.package.string(), CatalogHelperConfiguration{});
  };
  LightroomCatalogCreatorOptions options("Sample", LRLibraryVersion::v12, (folder.path() / "lr").string());
  const auto outcome = convertIntoLightroom(open(), options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.catalogPath);
  auto written = LightroomCatalogHelper::make(*outcome.catalogPath, CatalogHelperConfiguration{});
  ASSERT_TRUE(written);
  ASSERT_TRUE(written->load(CatalogLoadingHint::standard));
  const auto source = open();
  ASSERT_TRUE(source->load(CatalogLoadingHint::standard));
  testing::expectSameContent(
      source, written, photosIntoLightroomLosses(), withoutAllAlbums(testing::originalFileNames(source)),
      testing::capabilityLossesTheRunNames(CatalogType::lightroom(), "", *outcome.result, lightroomRecordings()));
}

// The sunset turned right in the library only, the harbour photo, whose file is turned already,
// turned back to upright, the pair's raw turned over.
tremoline::testing::PhotosSampleLibrary turnedSample(const fs::path& folder) {
  auto sample = tremoline::testing::buildPhotosSampleLibrary(folder, tremoline::testing::currentPhotosGenerations()[4]);
  {
    core::db::Database db(sample.database.string());
    db.execute("UPDATE ZASSET SET ZORIENTATION = 6 WHERE ZUUID = ?", {sample.sunset});
    db.execute("UPDATE ZASSET SET ZORIENTATION = 1 WHERE ZUUID = ?", {sample.harbour});
    db.execute(
        "UPDATE ZADDITIONALASSETATTRIBUTES SET ZORIGINALORIENTATION = 6 WHERE ZASSET = "
        "(SELECT Z_PK FROM ZASSET WHERE ZUUID = ?)",
        {sample.harbour});
    db.execute("UPDATE ZASSET SET ZORIENTATION = 3 WHERE ZUUID = ?", {sample.rawPair});
  }
  return sample;
}

// A turn Photos keeps only in its library (the asset's orientation, not the file's) arrives in
// Lightroom as the image's orientation.
TEST(PhotosRoundTrip, IntoLightroomATurnKeptOnlyInTheLibraryArrives) {
  tests::ScopedTimeZone zone("UTC");
  tests::TemporaryFolder folder;
  const auto sample = turnedSample(folder.path());
  const auto open = [&] {
    return CatalogHelperFactory::getCatalogHelper(sample.package.string(), CatalogHelperConfiguration{});
  };
  LightroomCatalogCreatorOptions options("Sample", LRLibraryVersion::v12, (folder.path() / "lr").string());
  const auto outcome = convertIntoLightroom(open(), options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.catalogPath);
  auto written = LightroomCatalogHelper::make(*outcome.catalogPath, CatalogHelperConfiguration{});
  ASSERT_TRUE(written->load(CatalogLoadingHint::standard));
  std::map<std::string, std::optional<int>> turns;
  for (const auto& version : written->versions(nullptr))
    if (const auto path = version->masterPath()) turns[fs::path(*path).filename().string()] = version->rotation();
  EXPECT_EQ(turns["IMG_1001.jpeg"], 90);
  EXPECT_EQ(turns["IMG_1002.heic"], 0);
  EXPECT_EQ(turns["IMG_1003.cr2"], 180);
  const auto source = open();
  ASSERT_TRUE(source->load(CatalogLoadingHint::standard));
  // Lightroom keeps the turn on its image, which is the master: the master's orientation and shown
  // size are the turned ones, where Photos keeps its file's beside the asset's turn.
  std::vector<AllowedLoss> turned;
  for (const std::string row : {"IMG_1001.jpeg", "IMG_1002.heic", "IMG_1003.cr2"})
    for (const std::string section : {"masters", "versions"})
      for (const char* field : {"orientation", "width", "height"})
        turned.push_back({section, field, "Lightroom keeps the turn on the image, which is its master", row});
  testing::expectSameContent(
      source, written, with(photosIntoLightroomLosses(), turned), withoutAllAlbums(testing::originalFileNames(source)),
      testing::capabilityLossesTheRunNames(CatalogType::lightroom(), "", *outcome.result, lightroomRecordings()));
}

// In a tree the turn is the sidecar's orientation, which the tree's reader gives the version.
TEST(PhotosRoundTrip, IntoAFolderTreeATurnKeptOnlyInTheLibraryArrives) {
  tests::ScopedTimeZone zone("UTC");
  tests::TemporaryFolder folder;
  const auto sample = turnedSample(folder.path());
  FoldersCatalogCreatorOptions options("Tree", (folder.path() / "out").string(), FolderLayoutType::Flat);
  options.exportSidecarXMP_ = true;
  const auto outcome = convertIntoFolders(
      CatalogHelperFactory::getCatalogHelper(sample.package.string(), CatalogHelperConfiguration{}), options);
  ASSERT_FALSE(outcome.error);
  tests::TemporaryFolder store;
  auto tree = FinderCatalogHelper::make((folder.path() / "out" / "Tree").string(), {});
  tree->setIntegrityRepository(std::make_shared<FileIntegrityRepository>(store.path().string()));
  ASSERT_TRUE(tree->load(CatalogLoadingHint::standard));
  std::map<std::string, std::optional<int>> turns;
  for (const auto& version : tree->versions(nullptr))
    if (const auto path = version->masterPath()) turns[fs::path(*path).filename().string()] = version->rotation();
  EXPECT_EQ(turns["IMG_1001.jpeg"], 90);
  EXPECT_EQ(turns["IMG_1002.heic"], 0);
  EXPECT_EQ(turns["IMG_1003.cr2"], 180);
}

// What a folder tree of copies with sidecars reads otherwise, with the reason; what it has no place
// for comes from its row of the capability table, where the run names it.
std::vector<AllowedLoss> photosIntoFolderTreeLosses() {
  const std::string edited = "IMG_1005.jpeg|master", pairedRaw = "IMG_1003.cr2";
  return testing::joined(
      testing::folderTreeLayoutRecording(),
      {
          {"masters", "", "the referenced original is offline: there is nothing to copy", "DSC_1000.NEF"},
          {"versions", "", "the referenced original is offline: there is nothing to copy", "DSC_1000.NEF"},
          {"masters", "", "the JPEG of a raw+JPEG pair is copied beside the raw", "IMG_1003.jpeg", true},
          {"versions", "", "the JPEG of a raw+JPEG pair is copied beside the raw", "IMG_1003.jpeg", true},
          {"faces", "", "the JPEG of a raw+JPEG pair shows the faces of its raw", "IMG_1003.jpeg", true},
          {"masters", "path", "the tree holds copies of the originals in its own dated folders"},
          {"masters", "resolvedPath", "the tree holds copies of the originals in its own dated folders"},
          {"masters", "reference", "a tree refers to its own files"},
          {"masters", "importSession", "a tree has no import sessions"},
          {"imports", "", "a tree has no import sessions"},
          {"masters", "width", "the raw file of the pair is a stand-in that holds no image", pairedRaw},
          {"masters", "height", "the raw file of the pair is a stand-in that holds no image", pairedRaw},
          {"versions", "width", "the raw file of the pair is a stand-in that holds no image", pairedRaw},
          {"versions", "height", "the raw file of the pair is a stand-in that holds no image", pairedRaw},
          {"versions", "rotation", "the raw file of the pair is a stand-in that holds no image", pairedRaw},
          {"versions", "flash", "the raw file of the pair is a stand-in that holds no image", pairedRaw},
          {"versions", "name", "a tree's version is named after its file"},
          {"versions", "orientation", "a tree keeps the turn as its sidecar's orientation", "IMG_1013.jpeg|master"},
          // The sidecars hold the adjusted date and its offset; the tree's reader takes the copied
          // file's own EXIF date before them.
          {"versions", "captureDate", "the tree's reader prefers the file's camera date to the sidecar's adjusted one",
           "IMG_1002.heic|master"},
          {"versions", "captureDateOffset", "the tree's reader prefers the file's date, which has no offset",
           "IMG_1001.jpeg|master"},
          {"videos", "name", "a tree names a video by its file name"},
          {"videos", "path", "the tree holds a copy of the video"},
          {"videos", "duration", "a tree's reader reads no video duration"},
          {"videos", "width", "a tree reads a video's size from its file, and the fixture's movies are stand-ins"},
          {"videos", "height", "a tree reads a video's size from its file, and the fixture's movies are stand-ins"},
          {"videos", "captureDateOffset", "a tree's reader reads a video's date without its offset"},
          {"videos", "keywords", "a tree's reader does not read the keywords of a video's sidecar"},
          {"keywords", "", "a tree's keywords are those its sidecars name", "Unused"},
          {"volumes", "", "the tree lies on this machine's volume"},
      });
}

TEST(PhotosRoundTrip, IntoAFolderTreeEverythingASidecarHoldsIsKept) {
  tests::ScopedTimeZone zone("UTC");
  tests::TemporaryFolder folder, store;
  const auto sample =
      tremoline::testing::buildPhotosSampleLibrary(folder.path(), tremoline::testing::currentPhotosGenerations()[6]);
  const auto open = [&] {
    return CatalogHelperFactory::getCatalogHelper(sample.package.string(), CatalogHelperConfiguration{});
  };
  FoldersCatalogCreatorOptions options("Tree", (folder.path() / "out").string(), FolderLayoutType::YearMonth);
  options.exportSidecarXMP_ = true;
  options.copyReferencedMasterFiles_ = true;
  const auto outcome = convertIntoFolders(open(), options);
  ASSERT_FALSE(outcome.error);
  auto tree = FinderCatalogHelper::make((folder.path() / "out" / "Tree").string(), {});
  tree->setIntegrityRepository(std::make_shared<FileIntegrityRepository>(store.path().string()));
  ASSERT_TRUE(tree->load(CatalogLoadingHint::standard));
  const auto source = open();
  ASSERT_TRUE(source->load(CatalogLoadingHint::standard));
  testing::expectSameContent(source, tree, photosIntoFolderTreeLosses(), testing::originalFileNames(source),
                             testing::capabilityLossesTheRunNames(CatalogType::fileSystem(), "xmp", *outcome.result,
                                                                  testing::ownRecordingsOf(CatalogType::fileSystem())));
}

}  // namespace
}  // namespace tremoline::kit
