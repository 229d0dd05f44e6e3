// The collection tree of a damaged or machine-made Lightroom Classic catalog: sets that hold each
// other, a set or collection whose set is gone, and sets nested far deeper than anyone files by
// hand. Every collection converts, each has a way to the top, and what was moved is named.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "kit/conversion/catalog_creator_result.h"
#include "kit/lightroom/lightroom_catalog_helper.h"
#include "support/image_fixtures.h"
#include "support/kit/copying_conversion.h"
#include "support/kit/lightroom/lightroom_fixture.h"
#include "support/kit/lightroom/loaded_lightroom_reader.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;
using tests::LightroomFixture;
using Kind = HasReadingLosses::Loss::Kind;
using Object = CatalogObjectProxy::Case;

constexpr const char* kCollection = "com.adobe.ag.library.collection";
constexpr const char* kGroup = "com.adobe.ag.library.group";
constexpr const char* kSmart = "com.adobe.ag.library.smart_collection";
constexpr int kDeepSets = 10000;

// "Reisen" > "Rom" as Lightroom files it; "Ring A" and "Ring B" holding each other with the
// collection "Im Ring" inside; the set "Verwaist", the collection "Ohne Set" and the smart
// collection "Fünf Sterne" below sets no row holds; a chain of `kDeepSets` sets "Tiefe" with the
// collection "Ganz unten" at its bottom.
std::string buildCatalog(const tests::TemporaryFolder& folder) {
  const auto photos = folder.path() / "Bilder";
  const auto catalog = folder.file("Beschädigt.lrcat");
  LightroomFixture f(catalog);
  const auto root = f.addFolder(f.addRootFolder(photos.string() + "/", "Bilder", std::string("Bilder/")), "");
  tremoline::testing::writeBytes(photos / "IMG_0001.jpg", *tremoline::testing::sceneImage(30, 20).jpegData(0.9));
  const auto image = f.addMaster("UUID-IMG_0001", root, "IMG_0001");

  f.addCollectionImage(f.addCollection("Rom", kCollection, f.addCollection("Reisen", kGroup)), image);
  const auto ringA = f.addCollection("Ring A", kGroup);
  const auto ringB = f.addCollection("Ring B", kGroup, ringA);
  f.db().execute("UPDATE AgLibraryCollection SET parent = ? WHERE id_local = ?", {ringB, ringA});
  f.addCollectionImage(f.addCollection("Im Ring", kCollection, ringA), image);
  f.addCollection("Verwaist", kGroup, 90001);
  f.addCollectionImage(f.addCollection("Ohne Set", kCollection, 90002), image);
  f.addCollection("Fünf Sterne", kSmart, 90003);

  f.db().execute("BEGIN");
  std::optional<std::int64_t> parent;
  for (int level = 0; level < kDeepSets; ++level) parent = f.addCollection("Tiefe", kGroup, parent);
  f.addCollectionImage(f.addCollection("Ganz unten", kCollection, parent), image);
  f.db().execute("COMMIT");
  f.close();
  return catalog;
}

// The number of sets above an item, or -1 when its parents name no set or do not reach the top.
int setsAbove(LightroomCatalogHelper& reader, std::optional<std::string> parent) {
  int count = 0;
  for (; parent; ++count) {
    if (count > kDeepSets) return -1;
    const auto set = reader.folder(*parent);
    if (!set) return -1;
    parent = set->parentUuid();
  }
  return count;
}

TEST(LightroomDamagedCollectionTree, EveryCollectionHasAWayToTheTopAndWhatMovedIsNamed) {
  tests::TemporaryFolder folder;
  const auto reader = tests::loadedLightroomReader(buildCatalog(folder));

  std::map<std::string, int> depths;
  for (const auto& album : reader->albums()) depths[album->name()] = setsAbove(*reader, album->parentUuid());
  for (const auto& album : reader->smartAlbums()) depths[album->name()] = setsAbove(*reader, album->parentUuid());
  EXPECT_EQ(depths.size(), 5u) << "no collection is lost";
  EXPECT_EQ(depths["Rom"], 1);
  EXPECT_EQ(depths["Ohne Set"], 0);
  EXPECT_EQ(depths["Fünf Sterne"], 0);
  EXPECT_TRUE(depths["Im Ring"] == 1 || depths["Im Ring"] == 2) << depths["Im Ring"];
  EXPECT_GT(depths["Ganz unten"], 0);
  EXPECT_LE(depths["Ganz unten"], 256) << "a writer's walk of the tree stays within a real depth";
  std::size_t sets = 0;
  for (const auto& id : reader->folderIds()) {
    const auto set = reader->folder(id);
    ASSERT_TRUE(set);
    ++sets;
    const auto above = setsAbove(*reader, set->parentUuid());
    EXPECT_GE(above, 0) << set->name();
    EXPECT_LT(above, 256) << set->name();
  }
  EXPECT_EQ(sets, 4u + kDeepSets) << "no set is lost";
  const auto trail = reader->path(reader->albums().front()->uuid(), true);
  ASSERT_TRUE(trail);

  std::map<std::pair<Object, std::string>, std::string> moved;
  std::size_t lines = 0;
  for (const auto& loss : reader->readingLosses()) {
    if (loss.kind != Kind::valueLost) continue;
    moved[{loss.object, loss.objectId}] += loss.message + "\n";
    ++lines;
  }
  // The deep chain is cut into pieces of a real depth, not at every set.
  EXPECT_EQ(lines, 4u + kDeepSets / 256) << ::testing::PrintToString(moved);
  for (const auto& [object, name] : std::vector<std::pair<Object, std::string>>{{Object::folder, "Verwaist"},
                                                                                {Object::album, "Ohne Set"},
                                                                                {Object::album, "Fünf Sterne"},
                                                                                {Object::folder, "Tiefe"}}) {
    const auto found = moved.find({object, name});
    ASSERT_NE(found, moved.end()) << name << "\n" << ::testing::PrintToString(moved);
    EXPECT_NE(found->second.find("'Beschädigt'"), std::string::npos) << found->second;
  }
  EXPECT_EQ(moved.count({Object::folder, "Ring A"}) + moved.count({Object::folder, "Ring B"}), 1u)
      << "a ring is cut once\n"
      << ::testing::PrintToString(moved);
  for (const auto* kept : {"Rom", "Reisen", "Im Ring", "Ganz unten"}) {
    EXPECT_EQ(moved.count({Object::album, kept}) + moved.count({Object::folder, kept}), 0u) << kept;
  }
  EXPECT_EQ(moved.size(), 5u);

  // A second load reads the catalog again, not its losses twice.
  reader->unLoad();
  ASSERT_TRUE(reader->load(CatalogLoadingHint::standard));
  std::size_t again = 0;
  for (const auto& loss : reader->readingLosses()) again += loss.kind == Kind::valueLost ? 1 : 0;
  EXPECT_EQ(again, lines);
}

TEST(LightroomDamagedCollectionTree, AConversionKeepsEveryCollectionAndNamesWhatItMoved) {
  tests::TemporaryFolder folder;
  const auto result = testing::copyingConversion("Capture One", buildCatalog(folder), folder.path() / "out");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->masterCount().actual, 1);
  EXPECT_EQ(result->albumsCount().expected, 4);
  EXPECT_EQ(result->albumsCount().actual, 4);
  const auto log = result->csvData().value_or("");
  for (const auto* name : {"Verwaist", "Ohne Set", "Fünf Sterne", "Tiefe"})
    EXPECT_NE(log.find(std::string("\t") + name + "\t"), std::string::npos) << name << "\n" << log.substr(0, 4000);
}

}  // namespace
}  // namespace tremoline::kit
