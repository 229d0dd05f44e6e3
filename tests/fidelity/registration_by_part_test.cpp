// A run may make its versions a part at a time, as its writer holds them: it does so only where
// the reader gives the versions' rows and the writer registers what it holds. A writer that skips
// some masters (no file, a kind it cannot write, a part never run) still has what the destination
// loses of their versions reported, though the run never made them for a part.

#include <gtest/gtest.h>

#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "kit/captureone/creator/captureone_catalog_creator.h"
#include "kit/conversion/conversion_coordinator.h"
#include "kit/conversion/destination_capabilities.h"
#include "kit/folders/finder_catalog_helper.h"
#include "kit/folders/folders_catalog_creator.h"
#include "kit/lightroom/creator/lightroom_catalog_creator.h"
#include "kit/lightroom/lightroom_catalog_helper.h"
#include "kit/luminar/creator/luminar_catalog_creator.h"
#include "kit/photos/creator/new_apple_photos_catalog_creator.h"
#include "kit/reader/written_photos.h"
#include "support/kit/engine/registering_by_part.h"
#include "support/kit/folder_fixture.h"
#include "support/kit/lightroom/lightroom_copy_times.h"
#include "support/kit/lightroom/lightroom_full_catalog.h"
#include "support/kit/lightroom/lightroom_stacked_copies.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

std::shared_ptr<LightroomCatalogHelper> lightroomReader(const std::string& path) {
  return LightroomCatalogHelper::make(path, CatalogHelperConfiguration{CatalogHelperConfigurationOption(
                                                CatalogHelperConfigurationOption::Case::skipReadMetadataFromDisk)});
}

void prepare(ConversionCoordinator& coordinator) {
  std::exception_ptr error;
  auto subscription =
      coordinator.prepare().subscribe([](const CatalogReadingProgress&) {}, [&](std::exception_ptr e) { error = e; });
  ASSERT_FALSE(error);
}

std::vector<std::string> lines(DestinationLossList& list) {
  std::vector<std::string> named;
  list.forEachItem([&](const DestinationLoss& loss, CatalogObjectProxy&& item) {
    named.push_back(loss.what + " / " + item.displayName());
  });
  return named;
}

// Which of the run's masters (in the order of their uuids) the writer writes.
enum class Written { none, everyOther, firstOnly };

// The list a run makes that tests the versions as its writer holds them, each master a part of its
// own; with `byPart`, only the written masters' versions are registered, as such a writer does.
// With `lettingSkippedGo`, the skipped masters are held and let go with their parts, as the writers
// do with a master whose file is gone; else they are never held (a part never run).
std::vector<std::string> listedWhileWriting(const std::string& catalog, const DestinationCapabilities& row, bool byPart,
                                            Written written, bool lettingSkippedGo) {
  const auto reader = lightroomReader(catalog);
  ConversionCoordinator coordinator(reader, nullptr);
  coordinator.setRegistersPhotosByPart(byPart);
  prepare(coordinator);
  // By part, the reader alone holds the masters: no map of every one stays beside it.
  if (byPart) {
    EXPECT_THROW(coordinator.masterPhotoUuids(), std::logic_error);
  }
  DestinationLossList list(coordinator, row);
  list.testWhileWriting();
  coordinator.setLossesTestedWhileWriting(&list);
  std::vector<MasterDefinitionPtr> masters;
  coordinator.forEachMasterPhoto([&](const std::string&, const MasterDefinitionPtr& master) {
    if (master) masters.push_back(master);
  });
  for (std::size_t i = 0; i < masters.size(); ++i) {
    const bool writes = written == Written::everyOther ? i % 2 == 0 : written == Written::firstOnly && i == 0;
    if (!writes && !lettingSkippedGo) continue;
    const std::vector<std::string> part = {masters[i]->uuid()};
    reader->holdPhotosForWriting(part);
    if (byPart && writes)
      for (const auto& version : reader->versions(*masters[i]).value_or(std::vector<VersionDefinitionPtr>{}))
        coordinator.registerHeldVersionPhoto(version->uuid(), version);
    coordinator.releaseWrittenPhotos(part);
  }
  coordinator.setLossesTestedWhileWriting(nullptr);
  return lines(list);
}

class RegistrationByPart : public ::testing::Test {
 protected:
  tests::TemporaryFolder folder;
};

// The list of each destination whose writer holds its photos a part at a time, from catalogs with copies, stacks, a
// RAW+JPEG pair, capture times per copy (Capture One's image time is a test of a master's versions together), Windows
// and Mac roots and NFD and CJK names: the items and their order are those of a list made before any writing.
TEST_F(RegistrationByPart, MastersTheWriterSkippedAreListedInTheirPlaces) {
  const std::vector<std::string> catalogs = {testing::buildFullLightroomCatalog(folder.path() / "full"),
                                             testing::buildCopyTimesLightroomCatalog(folder.path() / "times"),
                                             testing::buildStackedCopiesLightroomCatalog(folder.path() / "stacked")};
  std::size_t lists = 0, listsWithItems = 0;
  for (const auto& catalog : catalogs)
    for (const auto& row : DestinationCapabilities::all()) {
      // The writers that hold their photos a part at a time and register what they hold.
      const auto& kind = row.destination;
      if (kind != CatalogType::lightroom() && kind != CatalogType::captureOne() &&
          kind != CatalogType::newApplePhotos() && kind != CatalogType::luminar4() &&
          kind != CatalogType::luminarAI() && kind != CatalogType::luminarNeo())
        continue;
      SCOPED_TRACE(row.name + " from " + catalog);
      ConversionCoordinator before(lightroomReader(catalog), nullptr);
      prepare(before);
      DestinationLossList whole(before, row);
      const auto expected = lines(whole);
      ++lists;
      if (!expected.empty()) ++listsWithItems;
      for (const auto written : {Written::none, Written::everyOther, Written::firstOnly})
        for (const bool lettingSkippedGo : {false, true})
          for (const bool byPart : {false, true}) {
            SCOPED_TRACE(std::string(byPart ? "registered by part" : "registered whole") + ", written " +
                         std::to_string(static_cast<int>(written)) + (lettingSkippedGo ? ", skipped let go" : ""));
            EXPECT_EQ(listedWhileWriting(catalog, row, byPart, written, lettingSkippedGo), expected);
          }
    }
  // Lightroom loses little of Lightroom; Capture One, Photos and the Luminars lose something of every catalog.
  EXPECT_GE(lists, 7 * catalogs.size());
  EXPECT_GE(listsWithItems, 6 * catalogs.size());
}

// A folder tree is written whole; a folder tree read gives no versions' rows.
TEST_F(RegistrationByPart, RegistrationByPartIsChosenOnlyWhereReaderAndWriterBothCan) {
  const auto lightroom = testing::buildCopyTimesLightroomCatalog(folder.path() / "times");
  tremoline::testing::buildSampleFolderTree(folder.path() / "tree");
  using Reader = std::function<std::shared_ptr<CatalogHelper>()>;
  const Reader fromLightroom = [&] { return lightroomReader(lightroom); };
  const Reader fromTree = [&] { return FinderCatalogHelper::make((folder.path() / "tree").string(), {}); };
  const auto out = [&](const std::string& name) { return (folder.path() / name).string(); };
  struct Case {
    std::string name;
    Reader reader;
    std::function<std::shared_ptr<CatalogCreator>(const std::string& out)> writer;
    bool chosen;
  };
  const std::vector<Case> cases = {
      {"Lightroom", fromLightroom,
       [](const std::string& to) {
         const LightroomCatalogCreatorOptions options("Converted", LRLibraryVersion::v12, to);
         return LightroomCatalogCreator::make(&options);
       },
       true},
      {"Capture One", fromLightroom,
       [](const std::string& to) {
         const CaptureOneCatalogCreatorOptions options("Converted", CaptureOneLibraryVersion::v23, to);
         return CaptureOneCatalogCreator::make(&options);
       },
       true},
      {"Photos", fromLightroom,
       [](const std::string& to) {
         const NewApplePhotosCatalogCreatorOptions options("Converted", to);
         return NewApplePhotosCatalogCreator::make(&options);
       },
       true},
      {"Photos asked to read whole", fromLightroom,
       [](const std::string& to) {
         NewApplePhotosCatalogCreatorOptions options("Converted", to);
         options._registersHeldParts = false;
         return NewApplePhotosCatalogCreator::make(&options);
       },
       false},
      {"Luminar", fromLightroom,
       [](const std::string& to) {
         const LuminarCatalogCreatorOptions options("Converted", to);
         return LuminarCatalogCreator::make(&options);
       },
       true},
      {"Luminar Neo", fromLightroom,
       [](const std::string& to) {
         LuminarCatalogCreatorOptions options("Converted", to);
         options.appVersion = LuminarAppVersion::luminarNeo;
         return LuminarCatalogCreator::make(&options);
       },
       true},
      {"folder tree", fromLightroom,
       [](const std::string& to) {
         const FoldersCatalogCreatorOptions options("Tree", to, FolderLayoutType::YearMonth);
         return FoldersCatalogCreator::make(&options);
       },
       false},
      {"Lightroom from a folder tree", fromTree,
       [](const std::string& to) {
         const LightroomCatalogCreatorOptions options("Converted", LRLibraryVersion::v12, to);
         return LightroomCatalogCreator::make(&options);
       },
       false}};
  std::size_t n = 0;
  for (const auto& c : cases)
    for (const bool able : {false, true}) {
      SCOPED_TRACE(c.name + (able ? " where able" : " switched off"));
      const testing::RegisteringByPart registering(able);
      ConversionCoordinator coordinator(c.reader(), c.writer(out("out-" + std::to_string(n++))));
      prepare(coordinator);
      EXPECT_EQ(coordinator.registersPhotosByPart(), able && c.chosen);
    }
  // Every run where both sides can, unless switched off.
  EXPECT_TRUE(ConversionCoordinator::registersByPartWhereAble());
}

}  // namespace
}  // namespace tremoline::kit
