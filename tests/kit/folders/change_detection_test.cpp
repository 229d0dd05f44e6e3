/*
 * Checks how a folder reader finds out what changed since a stored snapshot, and how files and
 * folders keep their uuids between reads. ChangingTree saves a snapshot through one reader, a test
 * then alters the files, and a fresh reader compares the tree with that snapshot. The order
 * matters: a reader looks at the tree when it is made, so changes have to come before the reader
 * that should report them. The last test works on records in memory, with fixed dates, to pin down
 * the one-second limits of matching.
 */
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
  // Kept apart from the scanned tree, so that saving a snapshot neither adds files to it nor
  // alters its folder dates.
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
  // Takes a path relative to root. A file without a record gives an empty string, so two absent
  // files would compare as equal.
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
  // No value means the question cannot be answered, as there is no earlier state to compare with.
  // That differs from an exact empty set, which says that nothing was deleted.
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
  // Taken after the tree is built, so the sample files are not newer than the snapshot's date.
  const auto synced = Clock::now();
  auto reader = tree.syncedAt(synced);
  EXPECT_FALSE(reader->hasStructuralModifications());
  EXPECT_FALSE(reader->needsSync(synced + std::chrono::seconds(1), nullptr).needsSync);
  // An optional equals a plain set only when it holds one, so this also checks that an answer was
  // given.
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
  // Whole seconds make the limits below exact, and ten seconds back keeps the snapshot clearly in
  // the past. A date up to one second before it is accepted; two seconds before is too early.
  const auto synced = std::chrono::floor<std::chrono::seconds>(Clock::now()) - std::chrono::seconds(10);
  auto reader = tree.syncedAt(synced);
  testing::writeText(tree.root / "new.jpg", "not really a JPEG");
  EXPECT_TRUE(reader->isCompatible(synced - std::chrono::seconds(1)));
  EXPECT_TRUE(reader->isCompatible(synced - std::chrono::milliseconds(100)));
  EXPECT_FALSE(reader->isCompatible(synced - std::chrono::seconds(2)));
  EXPECT_FALSE(reader->isCompatible(Clock::now() + std::chrono::seconds(30)));
  // False here does not mean that nothing changed: the date lies before the window, so the reader
  // has no basis for asking for a sync.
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
    // Has to be read before the file is removed, since later readers have no current record for
    // it.
    deletedUuid = tree.uuidOf(*before, "corrupt/c.jpg");
  }
  fs::remove(tree.root / "corrupt" / "c.jpg");
  fs::remove(tree.root / "corrupt" / "c.xmp");
  fs::create_directories(tree.root / "2022");
  // The copy has the same bytes as a.jpg but must count as a new master, with a.jpg itself left
  // out of the added set.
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
  // Called for the snapshot it saves; the reader it returns saw the tree before the rename and is
  // dropped.
  tree.syncedAt(synced);
  // One name goes and another comes, so the number of files stays the same and comparing counts
  // would miss the change.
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
  // Asked for changes after every file was written: a second past the reader's own look at the
  // tree, the latest date it can answer for (a date taken from the clock here could fall a second
  // later on a busy machine).
  const auto since = reader->integrity().snapshotDate + std::chrono::seconds(1);
  // The sidecar was written before this date, so its date alone would not give it away. It is
  // reported because the snapshot has no record of it, and the image stands for it in the result.
  auto modified = reader->mastersWithModifiedVersions(since, nullptr);
  ASSERT_TRUE(modified);
  EXPECT_EQ(*modified, std::set<std::string>{tree.uuidOf(*reader, "undated.jpg")});
  EXPECT_TRUE(reader->needsSync(synced, nullptr).needsSync);
}

}  // namespace
}  // namespace tremoline::kit

namespace tremoline::kit {
namespace {

TEST(FolderIdentity, FoldersKeepTheirUuidWhenRenamedFilesWhenRewrittenInPlace) {
  ChangingTree tree;
  const auto synced = Clock::now();
  std::string folderUuid, rewrittenUuid, renamedUuid;
  {
    auto before = tree.syncedAt(synced);
    folderUuid = before->currentFolderRecord((tree.root / "corrupt").string())->uuid;
    rewrittenUuid = tree.uuidOf(*before, "undated.jpg");
    renamedUuid = tree.uuidOf(*before, "2021/a.jpg");
  }
  fs::rename(tree.root / "corrupt", tree.root / "renamed");
  // The path stays the same while content and modification date change, which is enough for the
  // file to keep its uuid.
  testing::writeText(tree.root / "undated.jpg", "rewritten");
  fs::rename(tree.root / "2021" / "a.jpg", tree.root / "2021" / "a2.jpg");
  auto reader = tree.reader();
  EXPECT_EQ(reader->currentFolderRecord((tree.root / "renamed").string())->uuid, folderUuid);
  EXPECT_EQ(tree.uuidOf(*reader, "renamed/c.jpg").empty(), false);
  EXPECT_EQ(tree.uuidOf(*reader, "undated.jpg"), rewrittenUuid);
  // A file is not followed through a rename as a folder is: under its new name it counts as
  // another file.
  EXPECT_NE(tree.uuidOf(*reader, "2021/a2.jpg"), renamedUuid);
}

TEST(FolderIdentity, RecordsMatchWithinASecond) {
  using std::chrono::milliseconds;
  const Clock::time_point t(std::chrono::seconds(1700000000));
  FinderFile stored("a.jpg", FinderFile::FileType::file, FinderFile::FileStatus::active, t, t, t, "11", "1");
  // The root is node 1 and has no parent; both files name 1 as their parent, which is how fileUrl
  // arrives at /Root/a.jpg.
  FinderCatalogIntegrity integrity(
      FinderFile("Root", FinderFile::FileType::folder, FinderFile::FileStatus::active, t, t, t, "1", std::nullopt),
      "/Root", t, t);
  integrity.addFile(stored);
  integrity.addFile(
      FinderFile("notes.xmp", FinderFile::FileType::file, FinderFile::FileStatus::active, t, t, t, "12", "1"));
  FinderFile later = stored;
  // The limit is exclusive: dates 900 ms apart still match, 1000 ms apart no longer do.
  later.contentModificationDate = t + milliseconds(900);
  EXPECT_TRUE(integrity.fileMatching(later));
  later.contentModificationDate = t + milliseconds(1000);
  EXPECT_FALSE(integrity.fileMatching(later));
  // Not the same file any more, but it lies where that file lay.
  EXPECT_EQ(integrity.snapshotFile(&later), &integrity.files()[0]);
  FinderFile elsewhere = later;
  // Differs from the stored file in date and in place, so neither way of finding it works. No
  // folder has uuid 99, so no path can be built either.
  elsewhere.parentNodeUuid = "99";
  EXPECT_FALSE(integrity.snapshotFile(&elsewhere));
  EXPECT_FALSE(integrity.fileUrl(elsewhere));
  EXPECT_EQ(integrity.fileUrl(stored), "/Root/a.jpg");
  // The XMP file is in the records too but is not counted as media.
  EXPECT_EQ(integrity.mediaFileUuids(), std::set<std::string>{stored.uuid});

  // The file's date has to be at least a full second after the given one: t against t - 1 s counts
  // as modified, t against t - 500 ms does not.
  EXPECT_TRUE(stored.isModified(t - std::chrono::seconds(1), &stored));
  EXPECT_FALSE(stored.isModified(t - milliseconds(500), &stored));
  // Without a snapshot record, or with one that differs, the file counts as modified even though
  // its date is no later than the one given.
  EXPECT_TRUE(stored.isModified(t, nullptr));
  EXPECT_TRUE(stored.isModified(t, &elsewhere));

  FinderCatalogIntegrity copy = FinderCatalogIntegrity::fromJSON(integrity.toJSON());
  EXPECT_TRUE(copy == integrity);
  copy.snapshotDate = t + std::chrono::hours(1);
  // Equality leaves out snapshotDate, so two reads of an unchanged tree at different times compare
  // as equal.
  EXPECT_TRUE(copy == integrity);
}

}  // namespace
}  // namespace tremoline::kit
