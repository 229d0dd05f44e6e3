/*
 * Checks how metadata is written back from a folder reader into XMP sidecars: through a master
 * version, by file path alone, and through another version, which leaves the sidecar untouched. A
 * test builds the sample tree in a temporary folder, loads a reader on it, writes, and then judges
 * the result by what lies on disk. The integrity records are kept in a second temporary folder, so
 * a later reader of the same tree can compare it with a snapshot saved by an earlier one.
 */
#include "kit/reader/metadata_sync.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "kit/folders/finder_catalog_helper.h"
#include "kit/sidecars/sidecar_definitions.h"
#include "support/kit/folder_fixture.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

struct SyncTree {
  tests::TemporaryFolder folder;
  tests::TemporaryFolder store;
  // Members are initialized in the order they are declared, so folder has to stay above root,
  // whose path comes from it.
  fs::path root = folder.path() / "Photos";
  SyncTree() { testing::buildSampleFolderTree(root); }
  // A call makes a new reader over the same tree and the same store. The repository is attached
  // before the load, and that order should be kept.
  std::shared_ptr<FinderCatalogHelper> reader() {
    auto reader = FinderCatalogHelper::make(root.string(), {});
    reader->setIntegrityRepository(std::make_shared<FileIntegrityRepository>(store.path().string()));
    reader->load(CatalogLoadingHint::standard);
    return reader;
  }
  // Takes the first master with this file name and gives null when there is none, so callers
  // assert the result before they dereference it.
  static VersionDefinitionPtr masterVersionOf(FinderCatalogHelper& reader, const std::string& name) {
    for (const auto& master : reader.masters(nullptr)) {
      if (master->fileName() == name) return reader.masterVersion(*master);
    }
    return nullptr;
  }
};

TEST(FolderMetadataSync, UpdatesTheSidecarOfTheMasterAndRecordsANewOne) {
  SyncTree tree;
  auto reader = tree.reader();
  EXPECT_TRUE(reader->writesMetadataIntoFiles());
  EXPECT_FALSE(reader->mustWriteInNonRawFiles());
  EXPECT_TRUE(reader->prepareMetadataSync());

  // An existing sidecar keeps what it said and gains the update.
  auto b = SyncTree::masterVersionOf(*reader, "b.jpg");
  ASSERT_TRUE(b);
  // The baseline for the rest of the test: the count stays equal after b.xmp is updated and is one
  // higher once undated.xmp exists.
  const auto files = reader->integrity().files().size();
  EXPECT_TRUE(reader->writeMetadata(*b, {{"Rating", std::string("2")}, {"Keywords", std::string("Sea,Sand")}}));
  auto values = readXMPSideCar((tree.root / "2021" / "b.xmp").string());
  ASSERT_TRUE(values);
  EXPECT_EQ(values->rating, 2);
  EXPECT_EQ(values->title, "Beach");
  ASSERT_TRUE(values->keywords);
  // The update passed one string, "Sea,Sand", which reads back as two keywords: the comma parts
  // them.
  EXPECT_EQ(values->keywords->size(), 2u);
  EXPECT_EQ(reader->integrity().files().size(), files);

  // A master without a sidecar gets one, recorded once in the integrity.
  auto undated = SyncTree::masterVersionOf(*reader, "undated.jpg");
  ASSERT_TRUE(undated);
  EXPECT_TRUE(reader->writeMetadata(*undated, {{"Title", std::string("Found at last")}}));
  ASSERT_TRUE(fs::exists(tree.root / "undated.xmp"));
  EXPECT_EQ(readXMPSideCar((tree.root / "undated.xmp").string())->title, "Found at last");
  EXPECT_EQ(reader->integrity().files().size(), files + 1);
  EXPECT_TRUE(reader->filesUrls().count((tree.root / "undated.xmp").string()));
  // The sidecar now exists, so this second write updates it and the count must stay at files + 1.
  EXPECT_TRUE(reader->writeMetadata(*undated, {{"Rating", std::string("1")}}));
  EXPECT_EQ(reader->integrity().files().size(), files + 1);
  // Saved with the new record, the next reader sees no new file.
  reader->saveIntegritySnapshot();
  // tree.reader() loads a second reader from the store, so the snapshot has to be saved before
  // this line.
  EXPECT_FALSE(tree.reader()->hasStructuralModifications());
  reader->endMetadataSync();
}

TEST(FolderMetadataSync, TheFastWriteOnlyUpdatesSidecarsThatExist) {
  SyncTree tree;
  auto reader = tree.reader();
  const std::string undated = (tree.root / "undated.jpg").string();
  // False reports that nothing was written, and the next check makes sure no sidecar was created
  // on the way.
  EXPECT_FALSE(reader->writeMetadata(undated, "Rating", "3"));
  EXPECT_FALSE(fs::exists(tree.root / "undated.xmp"));
  EXPECT_TRUE(reader->writeMetadata((tree.root / "2021" / "b.jpg").string(), "Rating", "5"));
  EXPECT_EQ(readXMPSideCar((tree.root / "2021" / "b.xmp").string())->rating, 5);
}

TEST(FolderMetadataSync, OtherVersionsWriteNothing) {
  SyncTree tree;
  // The second item gives b.jpg another version, V2. The file has to be in place before the reader
  // loads the tree.
  testing::writeText(tree.root / "2021" / "b.jpg.dop",
                     "Sidecar = { Source = { Items = { { Uuid = \"V1\", CreationDate = \"2020\" },"
                     " { Uuid = \"V2\", CreationDate = \"2021\" } } } }\n");
  auto reader = tree.reader();
  auto copy = reader->version("V2");
  ASSERT_TRUE(copy);
  EXPECT_FALSE(copy->isMasterVersion());
  const auto before = fs::last_write_time(tree.root / "2021" / "b.xmp");
  // True although nothing is written: a version that is not the master counts as handled, and only
  // the unchanged write time shows that the sidecar was left alone.
  EXPECT_TRUE(reader->writeMetadata(*copy, {{"Rating", std::string("1")}}));
  EXPECT_EQ(fs::last_write_time(tree.root / "2021" / "b.xmp"), before);
}

}  // namespace
}  // namespace tremoline::kit
