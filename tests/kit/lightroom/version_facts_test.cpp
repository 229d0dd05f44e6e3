// A run that makes its versions a part at a time knows them before they are made from one reading
// of the catalog's rows: its registry must be the one the versions' objects give, rank by rank, or
// the report's items come in another order, under other names, or go missing.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/db/database.h"
#include "kit/adjustments/image_adjustment_stack.h"
#include "kit/conversion/conversion_coordinator.h"
#include "kit/conversion/photo_registry.h"
#include "kit/lightroom/lightroom_catalog_helper.h"
#include "support/kit/lightroom/lightroom_copy_captions.h"
#include "support/kit/lightroom/lightroom_copy_times.h"
#include "support/kit/lightroom/lightroom_full_catalog.h"
#include "support/kit/lightroom/lightroom_masterless_copies.h"
#include "support/kit/lightroom/lightroom_pair_clashes.h"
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

// `forWriter`: the reader is told a writer takes a part at a time, so it reads the facts beside the
// masters; without it, when they are asked for.
std::vector<Rank> preparedRanks(const std::string& catalog, bool byPart, bool forWriter = false,
                                std::vector<std::string>* losses = nullptr) {
  const auto source = reader(catalog);
  if (forWriter) {
    EXPECT_TRUE(source->load(CatalogLoadingHint::migration));
    source->willWritePhotosByPart();
  }
  ConversionCoordinator coordinator(source, nullptr);
  coordinator.setRegistersPhotosByPart(byPart);
  prepare(coordinator);
  const auto& registry = coordinator.photoRegistry();
  auto all = ranks(registry);
  if (losses)
    for (const auto& loss : source->readingLosses()) losses->push_back(loss.objectId + ": " + loss.message);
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
    std::vector<std::string> asked, readBeside;
    const auto fromVersions = preparedRanks(catalog, false);
    ASSERT_FALSE(fromVersions.empty());
    EXPECT_EQ(preparedRanks(catalog, true, false, &asked), fromVersions);
    // Read beside the masters, the facts are the same, and so are the rows they leave out.
    EXPECT_EQ(preparedRanks(catalog, true, true, &readBeside), fromVersions);
    EXPECT_EQ(readBeside, asked);
    if (catalog == times) {
      EXPECT_TRUE(std::any_of(asked.begin(), asked.end(), [](const std::string& line) {
        return line.starts_with("ORPHAN-COPY");
      })) << ::testing::PrintToString(asked);
    }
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

// What a writer reads of a version, in a line: its names, label, text, size, edits and keywords.
std::string described(LightroomCatalogHelper& reader, const VersionDefinition& version) {
  std::string line = version.uuid() + " of " + version.masterUuid() + " '" + version.versionName().value_or("") +
                     "' label " + std::to_string(static_cast<int>(version.colorTag())) + " caption '" +
                     version.caption().value_or("-") + "' " +
                     std::to_string(static_cast<long long>(version.pixelWidth().value_or(-1))) + "x" +
                     std::to_string(static_cast<long long>(version.pixelHeight().value_or(-1)));
  const auto stack = version.adjustments();
  line += stack ? " " + stack->description() : " no stack";
  line += " keywords:";
  for (const auto& keyword : reader.keywords(&version).value_or(std::vector<CatalogKeyword>{}))
    line += " " + keyword.name.value_or("?");
  return line;
}

std::vector<std::string> lossTexts(const LightroomCatalogHelper& reader) {
  std::vector<std::string> texts;
  for (const auto& loss : reader.readingLosses()) texts.push_back(loss.objectId + ": " + loss.message);
  return texts;
}

// A reader of a writer that takes a master a part, the last master first, each let go once read:
// the versions of each master, then its reading losses.
std::pair<std::vector<std::string>, std::vector<std::string>> readByParts(const std::string& catalog, bool byPart) {
  const auto source = reader(catalog);
  EXPECT_TRUE(source->load(CatalogLoadingHint::migration));
  source->willWritePhotosByPart();
  auto masters = source->masters(nullptr);
  // Each version's master, from the facts: by part, none is made before its master is held.
  std::vector<std::pair<std::string, std::string>> masterOf;
  if (byPart) {
    EXPECT_TRUE(source->forEachPhotoVersionFacts([&](const PhotoVersionFacts& facts) {
      masterOf.emplace_back(std::string(facts.uuid), std::string(facts.masterUuid));
    }));
  } else {
    source->versions(nullptr);
  }
  std::sort(masters.begin(), masters.end(), [](const auto& a, const auto& b) { return a->uuid() > b->uuid(); });
  std::vector<std::string> lines;
  const auto forgets = [](const std::string&) { return false; };
  std::set<std::string> held;
  for (const auto& master : masters) {
    source->holdPhotosForWriting({master->uuid()});
    held.insert(master->uuid());
    if (const auto* paired = dynamic_cast<const MasterWithAlternate*>(master.get()))
      if (const auto alternate = paired->alternateMasterUuid()) held.insert(*alternate);
    for (const auto& [version, ofMaster] : masterOf)
      EXPECT_TRUE(held.count(ofMaster) || !source->hasVersion(version)) << version << " made before its part";
    lines.push_back("master " + master->uuid());
    for (const auto& version : source->versions(*master).value_or(std::vector<VersionDefinitionPtr>{})) {
      lines.push_back(described(*source, *version));
      EXPECT_EQ(source->version(version->uuid()), version);
    }
    source->letWrittenPhotosGo({master->uuid()}, forgets);
  }
  return {lines, lossTexts(*source)};
}

// Held a master at a time without a whole reading, a master's versions are those a whole reading
// makes: edits, keywords, names and sizes alike, in the same order; the rows that cannot be read,
// copies no master names among them, are reported where and as a whole reading reports them. A
// pair's second master, asked for before its part, is held with the first. Copies with captions of
// their own keep them: a part reads the rows beside its copies, not only its masters'.
TEST(LightroomVersionFacts, VersionsHeldAPartAtATimeAreThoseAWholeReadingMakes) {
  tests::TemporaryFolder folder;
  const auto times = testing::buildCopyTimesLightroomCatalog(folder.path() / "times");
  testing::addMasterlessCopies(times);
  ASSERT_GT(testing::addCopyCaptions(times), 1);
  const auto pairs = testing::buildPairClashesLightroomCatalog(folder.path() / "pairs");
  testing::addMasterlessCopies(pairs);
  for (const auto& catalog : {times, pairs, testing::buildFullLightroomCatalog(folder.path() / "full")}) {
    SCOPED_TRACE(catalog);
    const auto whole = readByParts(catalog, false);
    ASSERT_GT(whole.first.size(), 4u);
    if (catalog == times) {
      EXPECT_TRUE(std::any_of(whole.first.begin(), whole.first.end(), [](const std::string& line) {
        return line.find("caption 'Copie d'été 東京") != std::string::npos;
      }));
    }
    const auto byPart = readByParts(catalog, true);
    EXPECT_EQ(byPart.first, whole.first);
    EXPECT_EQ(byPart.second, whole.second);
  }
}

// A pair's other master asked for before its part is read with the part that asks, and stays held
// until its own part is let go; once let go, it is not read again. Each of a pair's masters asks.
TEST(LightroomVersionFacts, APairsVersionsAskedBeforeTheirPartStayHeldUntilItIsLetGo) {
  tests::TemporaryFolder folder;
  const auto catalog = testing::buildPairClashesLightroomCatalog(folder.path() / "pairs");
  const auto loaded = [&] {
    auto source = reader(catalog);
    EXPECT_TRUE(source->load(CatalogLoadingHint::migration));
    source->willWritePhotosByPart();
    source->masters(nullptr);
    EXPECT_TRUE(source->forEachPhotoVersionFacts([](const PhotoVersionFacts&) {}));
    return source;
  };
  std::size_t asking = 0, answered = 0;
  for (const auto& master : loaded()->masters(nullptr)) {
    const auto* paired = dynamic_cast<const MasterWithAlternate*>(master.get());
    const auto alternate = paired ? paired->alternateMasterUuid() : std::nullopt;
    if (!alternate) continue;
    SCOPED_TRACE(master->uuid() + " asks for " + *alternate);
    ++asking;
    const auto source = loaded();
    const auto other = source->master(*alternate);
    ASSERT_TRUE(other);
    source->holdPhotosForWriting({master->uuid()});
    const auto asked = source->versions(*other);
    const auto forgets = [](const std::string&) { return false; };
    source->letWrittenPhotosGo({master->uuid()}, forgets);
    // Its part not written yet, the same objects are answered.
    const auto again = source->versions(*other);
    ASSERT_EQ(asked.has_value(), again.has_value());
    if (asked) {
      ++answered;
      ASSERT_EQ(asked->size(), again->size());
      for (std::size_t i = 0; i < asked->size(); ++i) {
        EXPECT_EQ((*asked)[i], (*again)[i]);
        EXPECT_EQ(source->version((*asked)[i]->uuid()), (*asked)[i]);
      }
    }
    source->letWrittenPhotosGo({*alternate}, forgets);
    EXPECT_THROW(source->versions(*other), CatalogError);
    if (asked) {
      for (const auto& version : *asked) EXPECT_FALSE(source->version(version->uuid()));
    }
  }
  EXPECT_GT(asking, 0u);
  EXPECT_GT(answered, 0u);
}

}  // namespace
}  // namespace tremoline::kit
