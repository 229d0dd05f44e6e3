/*
 * Checks how previews are looked up in an ON1 export cache and offered by a folder reader for an
 * edited version. The lookups go through a copy of the LevelDB store, which the live instances
 * share and the last one removes. The locations of the store and its files are static state of the
 * class, so a test points them at its own cache and resets them at the end. The instance count is
 * static too, and the tests expect it back at zero.
 */
#include <gtest/gtest.h>
#include <leveldb/db.h>

#include <filesystem>

#include "kit/folders/finder_catalog_helper.h"
#include "kit/sidecars/on1_preview_databases.h"
#include "support/image_fixtures.h"
#include "support/kit/folder_fixture.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

// An ON1 export cache of our own: its store, with the given records, and its files folder.
struct ExportCache {
  tests::TemporaryFolder folder;
  // The store and files paths are built from folder, which therefore has to be declared first.
  fs::path store = folder.path() / "ExportCache" / "Database.db";
  fs::path files = folder.path() / "ExportCache" / "Files";
  explicit ExportCache(const std::vector<std::pair<std::string, std::string>>& records) {
    fs::create_directories(store.parent_path());
    leveldb::Options options;
    options.create_if_missing = true;
    leveldb::DB* db = nullptr;
    EXPECT_TRUE(leveldb::DB::Open(options, store.string(), &db).ok());
    for (const auto& [key, value] : records) db->Put(leveldb::WriteOptions(), key, value);
    // Deleting the handle closes the store and releases LevelDB's lock on it. This comes before
    // the locations are set, so no instance can meet a store that is still open.
    delete db;
    ON1PreviewDatabases::setLocations(store.string(), files.string());
  }
  // Resets both locations when the test leaves its scope, also after a failed assertion, so that
  // the next test does not look into a deleted folder.
  ~ExportCache() { ON1PreviewDatabases::setLocations(std::nullopt, std::nullopt); }
};

TEST(ON1PreviewDatabases, RecordsOfACopySharedByItsUsersAndRemovedAfterTheLast) {
  // The keys carry a "3" in front of the version's identifier: the record under "3P2" answers a
  // question for "P2".
  ExportCache cache({{"3P2", R"({"exists":true,"id":"abcdef","dimensions":{"w":4000,"h":3000}})"},
                     {"3P3", R"({"exists":false,"id":"x","dimensions":{"w":1,"h":1}})"},
                     {"3P4", "not json"},
                     {"3P5", R"({"exists":"YES","id":"ab","dimensions":{"h":10}})"}});
  auto first = ON1PreviewDatabases::make();
  ASSERT_TRUE(first);
  auto second = ON1PreviewDatabases::make();
  ASSERT_TRUE(second);
  EXPECT_EQ(ON1PreviewDatabases::instanceCount(), 2);
  const std::string copy = first->dbPath();
  EXPECT_EQ(second->dbPath(), copy);
  // The copy lies in a private folder of its own, never in ON1's store.
  EXPECT_NE(fs::path(copy).parent_path(), cache.store.parent_path());
  // The mask keeps the permission bits alone, which must equal owner read, write and execute
  // (0700): group and others get nothing.
  EXPECT_EQ(fs::status(fs::path(copy).parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);

  // The record holds the height before the width, so w 4000 and h 3000 are expected as 3000, 4000.
  EXPECT_EQ(first->getPreviewData("P2"), (ON1PreviewDatabases::PreviewRecord{"abcdef", 3000, 4000}));
  // Three ways to have no preview, all answered with an empty result: exists is false, the value
  // is not JSON, and no record has the key.
  EXPECT_FALSE(first->getPreviewData("P3"));
  EXPECT_FALSE(first->getPreviewData("P4"));
  EXPECT_FALSE(first->getPreviewData("P9"));
  // The text "YES" counts as true for exists, and an absent width stays empty while the height is
  // still given.
  EXPECT_EQ(first->getPreviewData("P5"), (ON1PreviewDatabases::PreviewRecord{"ab", 10, std::nullopt}));

  // One user is left, so the copy must survive this reset and go, with its folder, at the next.
  first.reset();
  EXPECT_TRUE(fs::exists(copy));
  second.reset();
  EXPECT_EQ(ON1PreviewDatabases::instanceCount(), 0);
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_FALSE(fs::exists(fs::path(copy).parent_path()));
}

TEST(ON1PreviewDatabases, NoStoreNoInstance) {
  ON1PreviewDatabases::setLocations("/nonexistent/ON1/Database.db", std::nullopt);
  // A store path that does not exist gives a null instance, and the failed attempt must not raise
  // the count.
  EXPECT_FALSE(ON1PreviewDatabases::make());
  EXPECT_EQ(ON1PreviewDatabases::instanceCount(), 0);
  ON1PreviewDatabases::setLocations(std::nullopt, std::nullopt);
}

TEST(ON1PreviewDatabases, AnEditedON1VersionGetsItsLargePreview) {
  ExportCache cache(std::vector<std::pair<std::string, std::string>>{
      {"3P2", R"({"exists":true,"id":"abcdef","dimensions":{"w":400,"h":300}})"}});
  tests::TemporaryFolder folder;
  testing::writeBytes(folder.path() / "shot.jpg", testing::datedJpeg(std::nullopt, std::nullopt));
  testing::writeText(folder.path() / "shot.on1",
                     R"({"photos":{"P1":{"name":"shot.jpg","type":2,"metadata":{}},)"
                     R"("P2":{"name":"shot.jpg","type":1,"metadata":{},"settings":{"Exposure":1}}}})");
  auto reader = FinderCatalogHelper::make(folder.path().string(), {});
  reader->load(CatalogLoadingHint::standard);
  reader->masters(nullptr);
  auto edited = std::dynamic_pointer_cast<const FinderVersionDefinition>(reader->version("P2"));
  ASSERT_TRUE(edited);
  // The path is derived from the record's id: its first three characters name the subfolder and
  // the whole id the file, so "abcdef" lies in abc/abcdef.jpg.
  EXPECT_EQ(edited->previewPath(), (cache.files / "abc" / "abcdef.jpg").string());
  EXPECT_EQ(edited->previewWidth(), 400);
  EXPECT_EQ(edited->previewHeight(), 300);
  auto plain = reader->version("P1");
  ASSERT_TRUE(plain);
  // P1 has neither settings in the sidecar nor a record in the cache, so it gets no preview path.
  EXPECT_FALSE(plain->previewPath());

  // The reader offers the same preview through its previews answers.
  const auto previews = reader->allPreviews(*edited);
  ASSERT_TRUE(previews);
  ASSERT_EQ(previews->size(), 1u);
  EXPECT_EQ(previews->front().quality(), PreviewQuality::largeSize);
  EXPECT_EQ(previews->front().path(), edited->previewPath());
  EXPECT_TRUE(reader->hasPreview(*edited));
  // The cached image is offered as a large preview only and does not pass for a full-size one.
  EXPECT_FALSE(reader->fullSizePreview(*edited));
  const auto plainPreviews = reader->allPreviews(*plain);
  ASSERT_TRUE(plainPreviews);  // it has a sidecar, only no preview
  EXPECT_TRUE(plainPreviews->empty());
  // Its own file stands as its full-size preview.
  EXPECT_EQ(reader->hasPreview(*plain), plain->fullSizePreviewPath().has_value());
  // The reader still holds its instance here. Unloading must release it, which brings the count
  // back to zero while the reader itself lives on.
  EXPECT_EQ(ON1PreviewDatabases::instanceCount(), 1);
  reader->unLoadPreviewDatabases();
  EXPECT_EQ(ON1PreviewDatabases::instanceCount(), 0);
}

}  // namespace
}  // namespace tremoline::kit
