// The keyword tree of a damaged or machine-made Lightroom Classic catalog: a keyword whose parent
// row is gone, keywords that hold each other, and keywords nested far deeper than anyone files by
// hand. Every keyword stays on its photo, each has a way to the top, and what was moved is named.

#include <gtest/gtest.h>

#include <map>
#include <optional>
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

using tests::LightroomFixture;
using Kind = HasReadingLosses::Loss::Kind;
using Object = CatalogObjectProxy::Case;

constexpr int kDeepKeywords = 10000;

// One photo tagged with "Waise" (below a keyword no row holds), "Im Ring" (below "Ring A" and
// "Ring B", which hold each other), "Ganz unten" (at the bottom of `kDeepKeywords` keywords
// "Tief") and "Orte" > "Rom" as Lightroom files it.
std::string buildCatalog(const tests::TemporaryFolder& folder) {
  const auto photos = folder.path() / "Bilder";
  const auto catalog = folder.file("Stichwörter.lrcat");
  LightroomFixture f(catalog);
  const auto root = f.addFolder(f.addRootFolder(photos.string() + "/", "Bilder", std::string("Bilder/")), "");
  tremoline::testing::writeBytes(photos / "IMG_0001.jpg", *tremoline::testing::sceneImage(30, 20).jpegData(0.9));
  const auto image = f.addMaster("UUID-IMG_0001", root, "IMG_0001");

  f.tagImage(image, f.addKeyword("KW-ROM", "Rom", f.addKeyword("KW-ORTE", "Orte", std::nullopt)));
  f.tagImage(image, f.addKeyword("KW-WAISE", "Waise", 90001));
  const auto ringA = f.addKeyword("KW-RING-A", "Ring A", std::nullopt);
  const auto ringB = f.addKeyword("KW-RING-B", "Ring B", ringA);
  f.db().execute("UPDATE AgLibraryKeyword SET parent = ? WHERE id_local = ?", {ringB, ringA});
  f.tagImage(image, f.addKeyword("KW-IM-RING", "Im Ring", ringA));

  f.db().execute("BEGIN");
  std::optional<std::int64_t> parent;
  for (int level = 0; level < kDeepKeywords; ++level)
    parent = f.addKeyword("KW-TIEF-" + std::to_string(level), "Tief", parent);
  f.tagImage(image, f.addKeyword("KW-GANZ-UNTEN", "Ganz unten", parent));
  f.db().execute("COMMIT");
  f.close();
  return catalog;
}

TEST(LightroomDamagedKeywordTree, EveryKeywordHasAWayToTheTopAndWhatMovedIsNamed) {
  tests::TemporaryFolder folder;
  const auto reader = tests::loadedLightroomReader(buildCatalog(folder));
  const auto manager = reader->keywordManager();
  ASSERT_TRUE(manager);
  EXPECT_EQ(manager->keywordCount(), 7u + kDeepKeywords) << "no keyword is lost";
  for (const auto& keyword : manager->allKeywords()) {
    const auto ancestors = manager->ancestors(keyword);
    EXPECT_LT(ancestors.size(), 256u) << keyword.name.value_or("");
    const auto& top = ancestors.empty() ? keyword : ancestors.back();
    EXPECT_FALSE(top.parent) << keyword.name.value_or("") << ": no way to the top";
  }
  const auto onPhoto = reader->keywords(reader->version("UUID-IMG_0001").get());
  ASSERT_TRUE(onPhoto);
  EXPECT_EQ(onPhoto->size(), 4u);
  EXPECT_EQ(manager->path(*manager->keyword(std::string("KW-ROM"))), "Orte|Rom");

  std::map<std::string, std::vector<std::string>> moved;
  for (const auto& loss : reader->readingLosses())
    if (loss.object == Object::keyword) {
      EXPECT_EQ(loss.kind, Kind::valueLost) << loss.message;
      EXPECT_NE(loss.message.find("'Stichwörter'"), std::string::npos) << loss.message;
      moved[loss.objectId].push_back(loss.message);
    }
  const auto times = [&](const std::string& name) { return moved.count(name) ? moved.at(name).size() : 0; };
  EXPECT_EQ(times("Waise"), 1u) << ::testing::PrintToString(moved);
  EXPECT_EQ(times("Ring A") + times("Ring B"), 1u) << "a ring is cut once";
  EXPECT_EQ(times("Tief"), static_cast<std::size_t>(kDeepKeywords / 256)) << "cut into pieces of a real depth";
  EXPECT_EQ(moved.size(), 3u) << ::testing::PrintToString(moved);

  // A second load reads the catalog again, and names the same.
  const auto count = reader->readingLosses().size();
  reader->unLoad();
  ASSERT_TRUE(reader->load(CatalogLoadingHint::standard));
  EXPECT_EQ(reader->readingLosses().size(), count);
}

TEST(LightroomDamagedKeywordTree, AConversionKeepsEveryKeywordAndNamesWhatItMoved) {
  tests::TemporaryFolder folder;
  const auto result = testing::copyingConversion("Capture One", buildCatalog(folder), folder.path() / "out");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->masterCount().actual, 1);
  const auto log = result->csvData().value_or("");
  for (const auto* name : {"Waise", "Tief"})
    EXPECT_NE(log.find(std::string("\t") + name + "\t"), std::string::npos) << name << "\n" << log.substr(0, 4000);
  EXPECT_TRUE(log.find("\tRing A\t") != std::string::npos || log.find("\tRing B\t") != std::string::npos)
      << log.substr(0, 4000);
}

}  // namespace
}  // namespace tremoline::kit
