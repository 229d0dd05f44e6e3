/*
 * Writes small trees of files into a temporary folder, scans them through a bare subclass of
 * FSCatalogHelper and compares counts, paths and sizes with what was written. A tree has to be
 * complete before load, and the counts, sizes and file lists are read after it, because they are
 * results of that scan. The expected numbers follow from the extensions and byte lengths of the
 * written files, so adding a photo or video to a tree changes several of them at once.
 */
#include "kit/folders/fs_catalog_helper.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "kit/reader/catalog_info.h"
#include "kit/reader/catalog_signature.h"
#include "support/kit/folder_fixture.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

// The base as a reader of its own, as the takeout reader uses it.
class PlainTreeReader final : public FSCatalogHelper {
 public:
  explicit PlainTreeReader(const std::string& path, CatalogHelperConfiguration configuration = {})
      : FSCatalogHelper(path, std::move(configuration)) {}
};

TEST(FSCatalogHelper, CountsTheScannedImagesAndVideos) {
  tests::TemporaryFolder folder;
  // The scanned folder has an extension of its own, which the catalog name below leaves out.
  const fs::path root = folder.path() / "Trips 2019.folder";
  for (const char* name : {"IMG_1.CR2", "a.JPG", "b.jpeg2000", "c.png", "d.dng", "clip.MOV", "clip.ts", "x.avi",
                           "a.xmp", "a.dop", "a.on1", "notes.txt"}) {
    // Equal lengths let the total size show how many of these files were counted.
    testing::writeText(root / name, "12345");
  }
  testing::writeText(root / "sub" / "e.jpg", "1");
  // A name with a leading dot is left out of the scan: counted, it would make four JPEGs and a
  // size of 37.
  testing::writeText(root / ".hidden.jpg", "1");
  // Only an existing folder can be read: a file is refused even if it is a photo, and so is a path
  // with nothing there.
  EXPECT_FALSE(FSCatalogHelper::canRead((root / "a.JPG").string()));
  EXPECT_FALSE(FSCatalogHelper::canRead((folder.path() / "none").string()));
  ASSERT_TRUE(FSCatalogHelper::canRead(root.string()));

  PlainTreeReader reader(
      root.string(),
      {CatalogHelperConfigurationOption(CatalogHelperConfigurationOption::Case::skipReadMetadataFromDisk)});
  EXPECT_TRUE(reader.skipReadMetadataFromDisk());
  EXPECT_FALSE(reader.skipReadRAWDataFromDisk());
  EXPECT_EQ(reader.getCatalogName(), "Trips 2019");
  EXPECT_EQ(reader.getCatalogType(), CatalogType::fileSystem());
  ASSERT_TRUE(reader.load(CatalogLoadingHint::standard));
  // Folders are listed by full path, and the root itself is not among them.
  EXPECT_EQ(reader.foldersUrls(), std::set<std::string>{(root / "sub").string()});
  const auto photos = reader.photoCount();
  EXPECT_EQ(photos.rawMasterCount, 2);    // CR2 and DNG
  EXPECT_EQ(photos.jpegMasterCount, 3);   // JPG, jpeg2000 and the one below
  EXPECT_EQ(photos.otherMasterCount, 1);  // png
  EXPECT_EQ(photos.dualFormatMasterCount, 0);
  // One version for each image, 2 raw + 3 JPEG + 1 other; videos are not in this number.
  EXPECT_EQ(photos.versionCount, 6);
  EXPECT_EQ(reader.videoCount().supportedVideoCount, 2);  // the avi is dropped
  // Seven counted files of five bytes (CR2, JPG, jpeg2000, png, dng, MOV, ts) and the single byte
  // of sub/e.jpg make 36. The avi, the sidecars, the text file and the hidden photo add nothing.
  EXPECT_EQ(reader.sizeOnDisk(), 7u * 5u + 1u);

  auto info = reader.getInfo();
  ASSERT_TRUE(info);
  EXPECT_EQ(info->databaseVersion, "0");
  EXPECT_EQ(info->sizeOnDisk, reader.sizeOnDisk());
  auto signature = reader.signature();
  ASSERT_TRUE(signature);
  EXPECT_EQ(signature->subtype(), "FileSystem");
  EXPECT_EQ(signature->version(), "0");
  EXPECT_EQ(signature->masterCount(), 8);  // images and videos together
  EXPECT_EQ(signature->videoCount(), 2);
}

// Windows keeps what the user deleted from a drive in its Recycle Bin, a hidden system folder that
// Linux shows as any other: those photos came back as ordinary photos of the tree.
TEST(FSCatalogHelper, AWindowsDrivesRecycleBinAndSystemFoldersAreNoPartOfTheTree) {
  tests::TemporaryFolder folder;
  const fs::path root = folder.path() / "USB DISK";
  const std::string user = "S-1-5-21-1004336348-1177238915-682003330-1001";
  // This spelling and the upper-case one below are two folders where the file system tells case
  // apart, and both must be left out.
  testing::writeText(root / "$Recycle.Bin" / user / "$RZ4K2Q1.JPG", "12345");
  testing::writeText(root / "$Recycle.Bin" / user / "$IZ4K2Q1.JPG", "1");
  testing::writeText(root / "$RECYCLE.BIN" / user / "$R0A1B2C.NEF", "12345");
  testing::writeText(root / "RECYCLER" / user / "Dc1.jpg", "12345");
  testing::writeText(root / "System Volume Information" / "IndexerVolumeGuid", "x");
  testing::writeText(root / "DCIM" / "100CANON" / "IMG_0001.JPG", "12345");
  // A folder of the user's that only resembles them is theirs.
  testing::writeText(root / "Recycled prints" / "scan.jpg", "12345");
  // The name Recycled alone excludes nothing at this depth: below Archive it is an ordinary
  // folder.
  testing::writeText(root / "Archive" / "Recycled" / "bottle.jpg", "12345");
  PlainTreeReader reader(root.string());
  ASSERT_TRUE(reader.load(CatalogLoadingHint::standard));
  EXPECT_EQ(reader.filesUrls(), (std::set<std::string>{(root / "DCIM" / "100CANON" / "IMG_0001.JPG").string(),
                                                       (root / "Recycled prints" / "scan.jpg").string(),
                                                       (root / "Archive" / "Recycled" / "bottle.jpg").string()}));
  EXPECT_EQ(reader.photoCount().masterCount(), 3);
}

TEST(FSCatalogHelper, AnEmptyFolderCountsNothing) {
  tests::TemporaryFolder folder;
  PlainTreeReader reader(folder.path().string());
  // The result of load is not checked, so this test settles only that the counts stay at zero.
  reader.load(CatalogLoadingHint::standard);
  EXPECT_TRUE(reader.filesUrls().empty());
  EXPECT_EQ(reader.photoCount().versionCount, 0);
  EXPECT_EQ(reader.videoCount().versionCount, 0);
  EXPECT_EQ(reader.sizeOnDisk(), 0u);
}

}  // namespace
}  // namespace tremoline::kit
