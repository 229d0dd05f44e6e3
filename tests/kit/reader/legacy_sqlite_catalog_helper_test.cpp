// The legacy reader base: opening on load, queries without throwing, organisation items and tokens.

#include "kit/reader/legacy_sqlite_catalog_helper.h"

#include <gtest/gtest.h>

#include "core/db/database.h"
#include "kit/reader/catalog_signature.h"
#include "support/kit/engine/engine_fake_reader.h"
#include "support/kit/engine/engine_fixtures.h"

namespace tremoline::kit {
namespace {

// A reader whose catalog is one plain database file, so the catalog URL is also the main database
// URL.
class LegacyReader final : public LegacySQLiteCatalogHelper, public virtual HasAlbums {
 public:
  LegacyReader(std::string url, CatalogHelperConfiguration configuration)
      : LegacySQLiteCatalogHelper(std::move(url), std::move(configuration)) {}
  std::optional<std::string> mainDatabaseUrl() const override { return getCatalogURL(); }
  bool catalogIsAPackage() const override { return false; }
  void prepare(ConversionCoordinator&) override {}
  std::optional<CatalogInfo> getInfo() override { return std::nullopt; }
  std::shared_ptr<CatalogSignature> signature() override { return nullptr; }
  CatalogType getCatalogType() const override { return CatalogType::aperture(); }
  std::string getCatalogName() const override { return "Legacy"; }

  std::set<std::string> albumIds() override { return {"A", "B"}; }
  std::vector<AlbumDefinitionPtr> albums() override {
    // B names A as its parent. The lookups for single albums below give nothing, so the tree has
    // to come from this list.
    return {std::make_shared<testing::FakeAlbum>(testing::FakeAlbumRow{"A", "Top", std::nullopt, {}}),
            std::make_shared<testing::FakeAlbum>(testing::FakeAlbumRow{"B", "Child", std::string("A"), {}})};
  }
  AlbumDefinitionPtr album(const std::string&) override { return nullptr; }
  std::optional<bool> isRootAlbum(const std::string&) override { return std::nullopt; }
};

TEST(LegacySQLiteCatalogHelper, LoadOpensAndRegistersTheOrganisation) {
  testing::TempFolder folder;
  // Without a URL no reader is created.
  EXPECT_FALSE(LegacySQLiteCatalogHelper::create<LegacyReader>(std::nullopt, {}));
  auto missing = LegacySQLiteCatalogHelper::create<LegacyReader>((folder / "missing.db").string(), {});
  // A database that cannot be opened makes load() answer false, not throw.
  EXPECT_FALSE(missing->load(CatalogLoadingHint::standard));
  ASSERT_TRUE(missing->root()) << "items are registered even when the database does not open";
  EXPECT_EQ(missing->root()->uuid(), "A");
  // The path to B consists of A and B.
  EXPECT_EQ(missing->path("B", true)->size(), 2u);
  // A query without an open database gives no value.
  EXPECT_FALSE(missing->fetchInt("SELECT 1", "x").has_value());

  {
    // Lives only in this block, so the writing connection is gone before the reader opens the
    // file.
    core::db::Database db((folder / "c.db").string());
    // The rows get the ids 1, 2 and 3 in this order; the queries below depend on that.
    db.execute(
        "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, n INTEGER);"
        "INSERT INTO t (name, n) VALUES ('x', NULL), ('x', 5000000000), ('y', 2);");
  }
  auto reader = LegacySQLiteCatalogHelper::create<LegacyReader>((folder / "c.db").string(), {});
  ASSERT_TRUE(reader->load(CatalogLoadingHint::standard));
  // The name x is stored twice and appears once in the set.
  EXPECT_EQ(reader->allStrings("SELECT name FROM t", "name"), (std::set<std::string>{"x", "y"}));
  // A NULL column gives no value, just as a missing row does two lines further down.
  EXPECT_FALSE(reader->fetchInt("SELECT n FROM t WHERE id = ?", "n", {"1"}).has_value());
  // 5000000000 is above the 32-bit limit of 2147483647, so a narrower read would lose it.
  EXPECT_EQ(reader->fetchInt("SELECT n FROM t WHERE id = ?", "n", {"2"}), 5000000000LL);
  EXPECT_FALSE(reader->fetchInt("SELECT n FROM t WHERE id = 99", "n").has_value());
  // A statement that SQLite refuses yields an empty set instead of an exception.
  EXPECT_TRUE(reader->allStrings("SELECT nothing FROM nowhere", "name").empty());

  int calls = 0;
  auto first = reader->addProgressBlock(ProgressScope::masterScanning, [&](const auto&) { ++calls; });
  auto second = reader->addProgressBlock(ProgressScope::masterScanning, [&](const auto&) { ++calls; });
  EXPECT_EQ(reader->progressBlockCount(), 2u);
  // Removes only the block this token stands for; the other stays registered.
  first->invalidate();
  EXPECT_EQ(reader->progressBlockCount(), 1u);
  // The second token outlives the test's hold on the reader, and invalidating it afterwards must
  // still work.
  reader.reset();
  second->invalidate();
}

}  // namespace
}  // namespace tremoline::kit
