#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "kit/lightroom/creator/lightroom_catalog_creator.h"
#include "kit/lightroom/lightroom_catalog_helper.h"
#include "kit/reader/catalog_helper_factory.h"
#include "support/kit/aperture/aperture_fixture.h"
#include "support/kit/lightroom/lightroom_catalog_invariants.h"
#include "support/kit/lightroom/lightroom_full_catalog.h"
#include "support/kit/lightroom/lightroom_source_fixture.h"
#include "support/kit/listing/same_content.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

std::shared_ptr<LightroomCatalogHelper> lightroomReader(const std::string& path) {
  return LightroomCatalogHelper::make(path, CatalogHelperConfiguration{CatalogHelperConfigurationOption(
                                                CatalogHelperConfigurationOption::Case::skipReadMetadataFromDisk)});
}

// A Lightroom catalog written from a Lightroom catalog, its masters referenced, lists as its source
// did, but for the differences below.
TEST(LightroomListingRoundTrip, ANewCatalogListsAsItsSourceButForTheLossesListed) {
  tests::TemporaryFolder folder;
  const auto sourcePath = testing::buildLightroomSourceCatalog(folder.path() / "source");
  LightroomCatalogCreatorOptions options("Converted", LRLibraryVersion::v12, (folder.path() / "out").string());
  options._copyReferencedMasterFiles = false;
  const auto outcome = convertIntoLightroom(lightroomReader(sourcePath), options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.catalogPath);

  auto source = lightroomReader(sourcePath);
  source->load(CatalogLoadingHint::standard);
  auto written = lightroomReader(*outcome.catalogPath);
  written->load(CatalogLoadingHint::standard);

  const std::vector<testing::AllowedLoss> losses{
      // What the writer adds of its own.
      {"albums", "", "the writer files its results into collections of its own", "album:Tremoline/", true},
      {"albums", "", "the writer's smart collections of migrated and missing previews", "smart:Migrated previews",
       true},
      {"albums", "", "the writer's smart collections of migrated and missing previews", "smart:Missing previews", true},
      {"albums", "", "the writer's smart collections of migrated and missing previews", "smart:With a preview", true},
      {"albums", "", "a new Lightroom catalog holds Lightroom's default smart collections", "smart:Smart Collections/",
       true},
      {"folders", "", "the collection sets of the writer's and Lightroom's own collections", "Tremoline", true},
      {"folders", "", "the collection sets of the writer's and Lightroom's own collections", "Smart Collections", true},
      {"keywords", "", "the writer's keywords of the preview collections", "Has a migrated preview", true},
      {"keywords", "", "the writer's keywords of the preview collections", "Migrated preview", true},
      {"keywords", "", "the writer's keywords of the preview collections", "Missing LR preview", true},
      // Lightroom keeps one keyword per name whatever its case: TRIP and Trip become one row.
      {"keywords", "", "keywords whose names differ only in case are one keyword", "Trip"},
      {"keywords", "", "keywords whose names differ only in case are one keyword", "TRIP"},
      {"versions", "keywords", "keywords whose names differ only in case are one keyword",
       (folder.path() / "source/Photos/2020/IMG_1.jpg").string()},
      // A source curve group without curves is written as a Custom curve without points; the reader
      // then takes the profile look's own curve, the last one in the text.
      {"versions", "curves.*", "the look's own tone curve is read where the source has no curve", "", true},
      {"masters", "resolvedBy", "the new catalog records its masters relative to itself, so they are found that way"},
      // An As Shot white balance's temperature and tint are the camera's: the writer keeps them only
      // as Lightroom's CustomTemperature and CustomTint, which are no edit.
      {"versions", "whiteBalance.*", "an As Shot white balance's temperature and tint are no edit"},
  };
  testing::expectSameContent(source, written, losses);
}

// The writer plans and writes its masters a part at a time. What spans parts (a RAW+JPEG pair
// stacked, faces, keywords, albums and stacks naming versions of other parts, folders made by an
// earlier part, a video after every part) comes out as when the whole catalog is one part.
TEST(LightroomListingRoundTrip, ACatalogWrittenAMasterAtATimeListsAsOneWrittenInOnePart) {
  struct Source {
    const char* name;
    std::function<std::string(const fs::path&)> build;
    bool copy;
  };
  const std::vector<Source> sources{
      {"Aperture, copied", [](const fs::path& at) { return tests::writeGoldenApertureLibrary(at.string()); }, true},
      {"Lightroom, referenced", [](const fs::path& at) { return testing::buildLightroomSourceCatalog(at); }, false},
      {"Lightroom of two machines, copied", [](const fs::path& at) { return testing::buildFullLightroomCatalog(at); },
       true},
  };
  for (const auto& source : sources) {
    SCOPED_TRACE(source.name);
    tests::TemporaryFolder folder;
    const auto sourcePath = source.build(folder.path() / "source");
    std::vector<CatalogHelperPtr> written;
    for (const std::size_t mastersPerPart : {std::size_t{512}, std::size_t{1}}) {
      const auto out = folder.path() / ("out-" + std::to_string(mastersPerPart));
      LightroomCatalogCreatorOptions options("Converted", LRLibraryVersion::v12, out.string());
      options._copyReferencedMasterFiles = source.copy;
      // Copies in folders of their dates: later parts make folders of their own.
      options._folderLayout = FolderLayoutType::YearMonthDay;
      options._mastersPerPart = mastersPerPart;
      const auto outcome = convertIntoLightroom(CatalogHelperFactory::getCatalogHelper(sourcePath, {}), options);
      ASSERT_FALSE(outcome.error);
      ASSERT_TRUE(outcome.catalogPath);
      EXPECT_EQ(testing::lightroomCatalogProblems(*outcome.catalogPath), std::vector<std::string>{});
      auto reader = lightroomReader(*outcome.catalogPath);
      reader->load(CatalogLoadingHint::standard);
      written.push_back(reader);
    }
    // The two catalogs' own folders are one place.
    const auto sameFolder = [&](const std::string&, std::string key) {
      for (const char* out : {"out-512", "out-1"}) {
        const std::string prefix = (folder.path() / out).string();
        for (auto at = key.find(prefix); at != std::string::npos; at = key.find(prefix))
          key.replace(at, prefix.size(), "<out>");
      }
      return key;
    };
    // Only the copies' own paths differ: each catalog has its folder.
    std::vector<testing::AllowedLoss> ownFolders;
    for (const char* section : {"masters", "videos"}) {
      for (const char* field : {"path", "resolvedPath"})
        ownFolders.push_back({section, field, "each catalog's copies lie in its own folder", "<out>/"});
    }
    testing::expectSameContent(written[0], written[1], ownFolders, sameFolder);
  }
}

}  // namespace
}  // namespace tremoline::kit
