// A run that makes its versions a part at a time knows them before they are made from one reading
// of the catalog's rows: its registry must be the one the versions' objects give, rank by rank, or
// the report's items come in another order, under other names, or go missing.

#include <gtest/gtest.h>

#include <cstdint>
#include <exception>
#include <string>
#include <tuple>
#include <vector>

#include "core/db/database.h"
#include "kit/conversion/conversion_coordinator.h"
#include "kit/conversion/photo_registry.h"
#include "kit/lightroom/lightroom_catalog_helper.h"
#include "support/kit/lightroom/lightroom_copy_times.h"
#include "support/kit/lightroom/lightroom_full_catalog.h"
#include "support/kit/lightroom/lightroom_stacked_copies.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

using Rank = std::tuple<std::string, std::string, int, bool, std::string>;

// Each version by rank: its uuid, its master's, its label, whether it is the master's, a copy's name.
std::vector<Rank> ranks(const PhotoRegistry& registry) {
  std::vector<Rank> all;
  for (std::uint32_t v = 0; v < registry.versionCount(); ++v)
    all.emplace_back(registry.versionUuid(v).text(), registry.masterUuid(registry.masterOf(v)).text(),
                     static_cast<int>(registry.colorTag(v)), registry.isMasterVersion(v),
                     std::string(registry.copyName(v)));
  return all;
}

std::shared_ptr<LightroomCatalogHelper> reader(const std::string& catalog) {
  return LightroomCatalogHelper::make(catalog, CatalogHelperConfiguration{CatalogHelperConfigurationOption(
                                                   CatalogHelperConfigurationOption::Case::skipReadMetadataFromDisk)});
}

void prepare(ConversionCoordinator& coordinator) {
  std::exception_ptr error;
  auto subscription =
      coordinator.prepare().subscribe([](const CatalogReadingProgress&) {}, [&](std::exception_ptr e) { error = e; });
  EXPECT_FALSE(error);
  EXPECT_TRUE(coordinator.isPrepared());
}

std::vector<Rank> preparedRanks(const std::string& catalog, bool byPart) {
  const auto source = reader(catalog);
  ConversionCoordinator coordinator(source, nullptr);
  coordinator.setRegistersPhotosByPart(byPart);
  prepare(coordinator);
  const auto& registry = coordinator.photoRegistry();
  auto all = ranks(registry);
  // By part, the preparation makes no version: neither the run nor the reader holds one yet.
  if (byPart)
    for (std::uint32_t v = 0; v < registry.versionCount(); ++v) {
      SCOPED_TRACE(registry.versionUuid(v).text());
      EXPECT_FALSE(coordinator.version(registry.versionUuid(v)));
      EXPECT_FALSE(source->hasVersion(registry.versionUuid(v).text()));
    }
  // Every master's versions are found again by its rank.
  std::size_t listed = 0;
  for (std::uint32_t m = 0; m < registry.masterRanks(); ++m) listed += registry.versionsOf(m).size();
  EXPECT_EQ(listed, registry.versionCount());
  return all;
}

TEST(LightroomVersionFacts, TheRegistryFromTheCatalogsRowsIsTheOneItsVersionsGive) {
  tests::TemporaryFolder folder;
  // Copies with and without names and labels, a RAW+JPEG pair, a copy only in the write-ahead log,
  // CJK and NFD names; and rows the versions' reading leaves out: a video, a copy whose master row
  // is gone, a copy of a copy.
  const auto times = testing::buildCopyTimesLightroomCatalog(folder.path() / "times");
  {
    core::db::Database db(times);
    db.execute(
        "INSERT INTO Adobe_images (id_global, rootFile, fileFormat, captureTime) "
        "SELECT 'VIDEO-1', rootFile, 'VIDEO', captureTime FROM Adobe_images WHERE id_global = 'B-SINGLE'");
    db.execute(
        "INSERT INTO Adobe_images (id_global, rootFile, fileFormat, masterImage, copyName) "
        "SELECT 'ORPHAN-COPY', rootFile, fileFormat, 99999, 'Orphan' FROM Adobe_images "
        "WHERE id_global = 'B-SINGLE'");
    db.execute(
        "INSERT INTO Adobe_images (id_global, rootFile, fileFormat, masterImage, copyName, colorLabels) "
        "SELECT 'COPY-OF-COPY', rootFile, fileFormat, id_local, 'Twice', 'Blue' FROM Adobe_images "
        "WHERE id_global = 'Z-TOKYO-EVE'");
  }
  const std::vector<std::string> catalogs = {times,
                                             testing::buildStackedCopiesLightroomCatalog(folder.path() / "copies"),
                                             testing::buildFullLightroomCatalog(folder.path() / "full")};
  for (const auto& catalog : catalogs) {
    SCOPED_TRACE(catalog);
    const auto fromVersions = preparedRanks(catalog, false);
    ASSERT_FALSE(fromVersions.empty());
    EXPECT_EQ(preparedRanks(catalog, true), fromVersions);
  }
}

// A part's versions are registered as the writer holds them: the registry made from the rows stays
// the one the run's lists read, with the stacks marked in it at the first release.
TEST(LightroomVersionFacts, VersionsHeldForAPartKeepTheRegistryAndItsStackMarks) {
  tests::TemporaryFolder folder;
  const auto catalog = testing::buildStackedCopiesLightroomCatalog(folder.path() / "copies");
  ConversionCoordinator coordinator(reader(catalog), nullptr);
  coordinator.setRegistersPhotosByPart(true);
  prepare(coordinator);
  const auto* registry = &coordinator.photoRegistry();
  const auto before = ranks(*registry);
  // The first release marks the stacks' members; none of the masters released holds a version.
  coordinator.releaseWrittenPhotos({});
  std::vector<std::uint32_t> marked;
  for (std::uint32_t v = 0; v < registry->versionCount(); ++v)
    if (registry->isStackMember(v)) marked.push_back(v);
  ASSERT_FALSE(marked.empty());

  const auto versions = reader(catalog);
  ASSERT_TRUE(versions->load(CatalogLoadingHint::migration));
  const auto made = versions->versions(nullptr);
  ASSERT_EQ(made.size(), before.size());
  for (const auto& version : made) coordinator.registerHeldVersionPhoto(version->uuid(), version);

  EXPECT_EQ(&coordinator.photoRegistry(), registry);
  EXPECT_EQ(ranks(coordinator.photoRegistry()), before);
  for (const auto v : marked) EXPECT_TRUE(coordinator.photoRegistry().isStackMember(v)) << v;
  for (const auto& version : made) EXPECT_EQ(coordinator.version(version->uuid()), version);
}

}  // namespace
}  // namespace tremoline::kit
