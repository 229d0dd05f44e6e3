#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "kit/folders/finder_catalog_helper.h"
#include "support/kit/folder_fixture.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::system_clock;

// A sample tree whose reader keeps its snapshots in a store of the test's own.
struct ChangingTree {
  tests::TemporaryFolder folder;
  tests::TemporaryFolder store;
  fs::path root = folder.path() / "Photos";
  ChangingTree() { testing::buildSampleFolderTree(root); }
  std::shared_ptr<FinderCatalogHelper> reader() {
    auto reader = FinderCatalogHelper::make(root.string(), {});
    reader->setIntegrityRepository(std::make_shared<FileIntegrityRepository>(store.path().string()));
    reader->loadForChangeDetection();
    return reader;
  }
  // Reads the tree, records its snapshot dated `at`, and gives a fresh reader of the tree.
  std::shared_ptr<FinderCatalogHelper> syncedAt(Clock::time_point at) {
    auto first = reader();
    first->masters(nullptr);
    first->saveIntegritySnapshot(at);
    return reader();
  }
  std::string uuidOf(FinderCatalogHelper& reader, const std::string& relative) {
    auto record = reader.currentFileRecord((root / relative).string());
    return record ? record->uuid : std::string();
  }
};

TEST(FolderChangeDetection, WithoutASnapshotEverythingIsNew) {
  ChangingTree tree;
  auto reader = tree.reader();
  const auto now = Clock::now();
  EXPECT_EQ(reader->changeDetectionCapabilities().rawValue, 191u);
  EXPECT_FALSE(reader->fingerPrint());
  EXPECT_TRUE(reader->needsSync(now, nullptr).needsSync);
  auto added = reader->addedMasters(now, nullptr);
  ASSERT_TRUE(added);
  EXPECT_EQ(added->size(), 7u);  // six images and the video
  EXPECT_TRUE(added->count(tree.uuidOf(*reader, "2021/a.jpg")));
  EXPECT_FALSE(reader->deletedMasters(now, nullptr));
  EXPECT_FALSE(reader->deletedAlbums(now, nullptr));
  auto albums = reader->addedAlbums(now, nullptr);
  ASSERT_TRUE(albums);
  EXPECT_EQ(albums->ids.size(), 3u);
  EXPECT_TRUE(reader->hasModifiedStructure(now, nullptr));
  EXPECT_FALSE(reader->deletedVersions(now));
}

TEST(FolderChangeDetection, AnUnchangedTreeNeedsNoSync) {
  ChangingTree tree;
  const auto synced = Clock::now();
  auto reader = tree.syncedAt(synced);
  EXPECT_FALSE(reader->hasStructuralModifications());
  EXPECT_FALSE(reader->needsSync(synced + std::chrono::seconds(1), nullptr).needsSync);
  EXPECT_EQ(reader->addedMasters(synced, nullptr), std::set<std::string>{});
  EXPECT_EQ(reader->deletedMasters(synced, nullptr), ChangedEntities::exact({}));
  EXPECT_EQ(reader->deletedAlbums(synced, nullptr), ChangedEntities::exact({}));
  EXPECT_EQ(reader->addedAlbums(synced, nullptr), ChangedEntities::exact({}));
  EXPECT_EQ(reader->mastersWithMetadataChanges(synced, nullptr), std::set<std::string>{});
  // The uuids are those of the snapshot.
  EXPECT_EQ(reader->catalogUUID(), tree.syncedAt(synced)->catalogUUID());
}

TEST(FolderChangeDetection, DatesOutsideTheSnapshotWindowCannotBeAnswered) {
  ChangingTree tree;
  const auto synced = std::chrono::floor<std::chrono::seconds>(Clock::now()) - std::chrono::seconds(10);
  auto reader = tree.syncedAt(synced);
  testing::writeText(tree.root / "new.jpg", "not really a JPEG");
  EXPECT_TRUE(reader->isCompatible(synced - std::chrono::seconds(1)));
  EXPECT_TRUE(reader->isCompatible(synced - std::chrono::milliseconds(100)));
  EXPECT_FALSE(reader->isCompatible(synced - std::chrono::seconds(2)));
  EXPECT_FALSE(reader->isCompatible(Clock::now() + std::chrono::seconds(30)));
  EXPECT_FALSE(reader->needsSync(synced - std::chrono::seconds(2), nullptr).needsSync);
  EXPECT_FALSE(reader->addedMasters(synced - std::chrono::seconds(2), nullptr));
  EXPECT_FALSE(reader->hasModifiedStructure(synced - std::chrono::seconds(2), nullptr));
}

TEST(FolderChangeDetection, AddedDeletedAndRenamedFilesAndFolders) {
  ChangingTree tree;
  const auto synced = Clock::now();
  std::string deletedUuid;
  {
    auto before = tree.syncedAt(synced);
    deletedUuid = tree.uuidOf(*before, "corrupt/c.jpg");
  }
  fs::remove(tree.root / "corrupt" / "c.jpg");
  fs::remove(tree.root / "corrupt" / "c.xmp");
  fs::create_directories(tree.root / "2022");
  fs::copy_file(tree.root / "2021" / "a.jpg", tree.root / "2022" / "new.jpg");
  auto reader = tree.reader();
  EXPECT_TRUE(reader->hasStructuralModifications());
  EXPECT_TRUE(reader->needsSync(synced, nullptr).needsSync);
  EXPECT_EQ(reader->addedMasters(synced, nullptr), std::set<std::string>{tree.uuidOf(*reader, "2022/new.jpg")});
  EXPECT_EQ(reader->deletedMasters(synced, nullptr), ChangedEntities::exact({deletedUuid}));
  auto added = reader->addedAlbums(synced, nullptr);
  ASSERT_TRUE(added);
  ASSERT_EQ(added->ids.size(), 1u);
  EXPECT_EQ(*added->ids.begin(), reader->currentFolderRecord((tree.root / "2022").string())->uuid);
  EXPECT_TRUE(reader->hasModifiedStructure(synced, nullptr));
}

TEST(FolderChangeDetection, ARenameWithTheSameCountIsStructural) {
  ChangingTree tree;
  const auto synced = Clock::now();
  tree.syncedAt(synced);
  fs::rename(tree.root / "undated.jpg", tree.root / "renamed.jpg");
  auto reader = tree.reader();
  EXPECT_TRUE(reader->hasStructuralModifications());
  EXPECT_TRUE(reader->needsSync(synced, nullptr).needsSync);
}

TEST(FolderChangeDetection, ANewSidecarBesideAnUnchangedImageModifiesItsVersions) {
  ChangingTree tree;
  const auto synced = Clock::now() - std::chrono::seconds(5);
  tree.syncedAt(synced);
  testing::writeText(tree.root / "undated.xmp", "<x:xmpmeta/>");
  auto reader = tree.reader();
  auto modified = reader->mastersWithModifiedVersions(Clock::now() + std::chrono::seconds(1), nullptr);
  ASSERT_TRUE(modified);
  EXPECT_EQ(*modified, std::set<std::string>{tree.uuidOf(*reader, "undated.jpg")});
  EXPECT_TRUE(reader->needsSync(synced, nullptr).needsSync);
}

}  // namespace
}  // namespace tremoline::kit
