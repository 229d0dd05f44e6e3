/*
 * Builds small trees in temporary folders and checks the code that walks, opens, previews and
 * classifies them. The scanner tests drive a scan through two callbacks and then compare what
 * those received with the lists the scanner itself keeps. The reader tests go through
 * FinderCatalogHelper, once after a load and once for previews without one. Expected paths are
 * built from the same root as the tree, so the results do not depend on where the temporary folder
 * lies.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "kit/folders/fs_catalog_opener.h"
#include "kit/folders/recursive_folders_scanner.h"
#include "kit/model/catalog_errors.h"
#include "kit/reader/catalog_kind_registry.h"
#include "support/kit/folder_fixture.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

// Turns the scan away from a folder by the last part of its path alone, so a folder of that name
// is cut at whatever depth it lies. A path ending in a separator has an empty last part and would
// not match.
class StopAt final : public RecursiveFoldersScannerDelegate {
 public:
  explicit StopAt(std::string name) : name_(std::move(name)) {}
  bool shouldScanFolder(const std::string& path) override { return fs::path(path).filename() != name_; }

 private:
  std::string name_;
};

TEST(RecursiveFoldersScanner, ReportsFoldersAndFilesButNotHiddenEntriesPackageContentsOrBreakpoints) {
  tests::TemporaryFolder folder;
  const fs::path root = folder.path() / "Tree";
  testing::writeText(root / ".hidden.jpg", "x");
  testing::writeText(root / ".Hidden" / "in.jpg", "x");
  testing::writeText(root / "Lib.photoslibrary" / "database" / "photos.db", "x");
  testing::writeText(root / "sub" / "a.jpg", "x");
  testing::writeText(root / "sub" / "deeper" / "b.jpg", "x");
  testing::writeText(root / "skip" / "c.jpg", "x");
  testing::writeText(root / "top.jpg", "x");

  // Joining an empty part leaves a trailing separator on the root; folderUrl() is expected below
  // without it, and the reported paths must not carry a doubled one.
  RecursiveFoldersScanner scanner((root / "").string(), RecursiveFoldersScanner::ResourceKeys::extended,
                                  std::make_shared<StopAt>("skip"));
  std::vector<std::string> directories, packages;
  scanner.scan(
      [&](const std::string& path, const FolderEntryValues& values) {
        // A package arrives through the file callback, as a single entry, although it is a folder
        // on disk.
        if (values.isPackage) packages.push_back(fs::path(path).filename().string());
        EXPECT_TRUE(values.identity) << path;
      },
      [&](const std::string& path, const FolderEntryValues& values) {
        EXPECT_TRUE(values.isDirectory);
        directories.push_back(path);
      });
  EXPECT_EQ(scanner.folderUrl(), root.string());
  // The root itself is not listed, and neither is the refused "skip": its c.jpg is missing from
  // the files too, so refusing a folder cuts off the whole branch.
  EXPECT_EQ(scanner.folders, (std::vector<std::string>{(root / "sub").string(), (root / "sub" / "deeper").string()}));
  EXPECT_EQ(scanner.folders, directories);
  // The vectors compare in order, so this also fixes the walk: by name, with the contents of "sub"
  // coming before "top.jpg".
  EXPECT_EQ(scanner.files,
            (std::vector<std::string>{(root / "Lib.photoslibrary").string(), (root / "sub" / "a.jpg").string(),
                                      (root / "sub" / "deeper" / "b.jpg").string(), (root / "top.jpg").string()}));
  EXPECT_EQ(packages, std::vector<std::string>{"Lib.photoslibrary"});

  // A second scan appends again; a missing root reports nothing.
  scanner.scan();
  // The four files of the first scan stay and the same four are added, 4 + 4 = 8. A caller who
  // wants a fresh list needs a new scanner.
  EXPECT_EQ(scanner.files.size(), 8u);
  RecursiveFoldersScanner missing((folder.path() / "none").string());
  missing.scan();
  EXPECT_TRUE(missing.files.empty());

  // Lists one level only: "deeper" appears as an entry, but its b.jpg does not.
  EXPECT_EQ(listDirectoryContent((root / "sub").string()),
            (std::vector<std::string>{(root / "sub" / "a.jpg").string(), (root / "sub" / "deeper").string()}));
}

TEST(FSCatalogOpener, HandsBackTheFileOnlyWhenPreviewIsThere) {
  tests::TemporaryFolder folder;
  testing::writeText(folder.path() / "a.jpg", "x");
  EXPECT_FALSE(FSCatalogOpener::make((folder.path() / "none.jpg").string()));
  CatalogKindRegistry::shared();
  auto opener = CatalogOpenerFactory::getCatalogOpener((folder.path() / "a.jpg").string());
  ASSERT_TRUE(opener);
  EXPECT_EQ(opener->catalogType(), CatalogType::fileSystem());
  EXPECT_FALSE(opener->isCatalogOpenInApp());
  // The checks inside the callback would pass unnoticed if it never ran. The count requires
  // exactly one call, made before openVersion returns, since it is read straight afterwards.
  int calls = 0;
  opener->openVersion("", [&](CatalogOpenResult result) {
    ++calls;
    ASSERT_TRUE(std::holds_alternative<std::exception_ptr>(result));
    // The error travels as an exception_ptr, so it has to be rethrown before its type and case can
    // be examined. An exception of another type is not caught here and fails the test.
    try {
      std::rethrow_exception(std::get<std::exception_ptr>(result));
    } catch (const CatalogOpenError& error) {
      EXPECT_EQ(error.errorCase(), CatalogOpenError::Case::targetAppIsNotInstalled);
    }
  });
  EXPECT_EQ(calls, 1);

  const auto& preview = PreviewApp::shared();
  EXPECT_EQ(preview.name(), "Preview");
  EXPECT_EQ(preview.description(), "Apple Preview");
  EXPECT_EQ(preview.bundleIdentifier(), "com.apple.Preview");
  // A known version is enough, even 0.0.0, while an absent one is refused. The reference version
  // is narrower: 0.0.0 passes and 16.0 does not.
  EXPECT_TRUE(preview.isSupportedVersion(SemanticVersion(16, 0)));
  EXPECT_TRUE(preview.isSupportedVersion(SemanticVersion(0, 0, 0)));
  EXPECT_FALSE(preview.isSupportedVersion(std::nullopt));
  EXPECT_TRUE(preview.isReferenceVersion(SemanticVersion(0, 0, 0)));
  EXPECT_FALSE(preview.isReferenceVersion(SemanticVersion(16, 0)));
  EXPECT_FALSE(preview.currentCatalogPaths());
}

}  // namespace
}  // namespace tremoline::kit

#include "kit/folders/finder_catalog_helper.h"
#include "kit/folders/fs_file_volume.h"
#include "kit/support/kit_error.h"

namespace tremoline::kit {
namespace {

// Keeps apart two outcomes a caller must handle differently: an absent marker gives an empty
// optional, while one that is there but cannot be read throws.
TEST(FolderCatalogMarker, IsReadWhenPresentAndNeverWritten) {
  tests::TemporaryFolder folder;
  const fs::path root = folder.path() / "Photos";
  testing::buildSampleFolderTree(root);
  EXPECT_EQ(sidecarFilePath(root.string()), (root / ".kesp-uuid.json").string());
  EXPECT_FALSE(sidecarFileExists(root.string()));
  EXPECT_FALSE(readSidecarFile(root.string()));
  testing::writeText(root / ".kesp-uuid.json", R"({"uuid":"U-1","creationDate":700000000,"author":"Someone"})");
  auto marker = readSidecarFile(root.string());
  ASSERT_TRUE(marker);
  EXPECT_EQ(marker->uuid, "U-1");
  EXPECT_EQ(marker->author, "Someone");
  // The same date field as text instead of a number makes the whole read throw; the valid uuid is
  // not returned on its own.
  testing::writeText(root / ".kesp-uuid.json", R"({"uuid":"U-1","creationDate":"yesterday","author":"x"})");
  EXPECT_ANY_THROW(readSidecarFile(root.string()));
  testing::writeText(root / ".kesp-uuid.json", "");
  EXPECT_ANY_THROW(readSidecarFile(root.string()));

  // Reading the tree leaves the marker as it is and counts it as no file of the catalog.
  auto reader = FinderCatalogHelper::make(root.string(), {});
  reader->load(CatalogLoadingHint::standard);
  // The marker is still the empty file that readSidecarFile has just thrown on, yet the tree is
  // read and counted. The count is 6 even though the volume passed in is offline and has a base
  // path outside this tree.
  EXPECT_EQ(reader->masterCount(FSFileVolume("ANY", false, "/nowhere")), 6);
  auto volumes = reader->fileVolumes();
  // Stops the test on a wrong size, because front() on an empty list is undefined.
  ASSERT_EQ(volumes.size(), 1u);
  EXPECT_TRUE(volumes.front()->isOnline());
}

TEST(FolderCatalogMarker, VolumeDescription) {
  EXPECT_EQ(FSFileVolume("ABC", false, "/mnt/disk").description(),
            "FSFileVolume\nuuid:ABC\nisOnline:false\nbaseURL:/mnt/disk");
}

}  // namespace
}  // namespace tremoline::kit

#include "core/imaging/image_source.h"
#include "support/image_fixtures.h"
#include "support/kit/captured_kit_log.h"

namespace tremoline::kit {
namespace {

TEST(FolderFastPreview, SmallThumbnailsUpToTheLimitAndNothingFromPackages) {
  tests::TemporaryFolder folder;
  const fs::path root = folder.path() / "Tree";
  // A valid image of the same size as those in "sub", so only its place inside a package can keep
  // it out of the stream.
  testing::writeBytes(root / "Lib.photoslibrary" / "a.jpg", testing::datedJpeg(std::nullopt, std::nullopt, 400, 300));
  testing::writeText(root / "notes.txt", "x");
  testing::writeText(root / "clip.mp4", "x");
  testing::writeText(root / "broken.jpg", "not an image");
  for (const char* name : {"b.jpg", "c.jpg", "d.jpg"}) {
    testing::writeBytes(root / "sub" / name, testing::datedJpeg(std::nullopt, std::nullopt, 400, 300));
  }
  auto reader = FinderCatalogHelper::make(root.string(), {});
  EXPECT_FALSE(reader->supportsFastPreview());
  testing::CapturedKitLog log;
  // No load comes first, and supportsFastPreview() is false, yet images are delivered. The stream
  // is a callable that gives one image per call and an empty optional at its end.
  auto stream = reader->fetchPreviewImages({}, 2);
  std::vector<std::vector<std::uint8_t>> images;
  while (auto image = stream()) images.push_back(*image);
  // The limit counts delivered images, not files tried: broken.jpg is attempted, as the log shows,
  // and two images still come out.
  ASSERT_EQ(images.size(), 2u);
  auto source = core::ImageSource::fromData(images.front());
  ASSERT_TRUE(source);
  auto image = source->cgImage(0);
  ASSERT_TRUE(image);
  // The sources are 400 by 300, so the longer side must have been at least halved; keeping the
  // shape, that allows 200 by 150 at most.
  EXPECT_LE(std::max(image->width(), image->height()), 200u);
  // The file that is no image is passed over, and says why.
  EXPECT_TRUE(log.has(platform::LogLevel::debug,
                      "[FastCatalogPreview] Failed to compute thumbnail " + (root / "broken.jpg").string()))
      << log.all();
  EXPECT_TRUE(log.has(platform::LogLevel::error, "[FastCatalogPreview] Error in computing thumbnail : ")) << log.all();

  auto none = reader->fetchPreviewImages({}, 0);
  EXPECT_FALSE(none());
  // Only the package's image would be left: three usable images in all.
  auto all = reader->fetchPreviewImages({}, 10);
  // The limit of 10 is not reached, so the stream has to end by itself after b, c and d. Reading
  // into the package would make it 4.
  int count = 0;
  while (all()) ++count;
  EXPECT_EQ(count, 3);
}

}  // namespace
}  // namespace tremoline::kit

#include "kit/folders/fs_catalog_helper_detector.h"

namespace tremoline::kit {
namespace {

// The pair holds whether the path is a takeout and, optionally, its root. Callers must test the
// first value: an empty second one occurs with false and with true alike.
TEST(FSCatalogHelperDetector, TellsATakeoutFromAFolderTree) {
  tests::TemporaryFolder folder;
  const fs::path plain = folder.path() / "Plain";
  testing::buildSampleFolderTree(plain);
  EXPECT_EQ(FSCatalogHelperDetector::detect(plain.string()), std::make_pair(false, std::optional<std::string>()));
  EXPECT_FALSE(FSCatalogHelperDetector::detect((plain / "undated.jpg").string()).first);

  const fs::path markers = folder.path() / "Markers";
  // The folder's own name says nothing here; these two files suffice, and the folder is returned
  // as the root.
  testing::writeText(markers / "print-subscriptions.json", "{}");
  testing::writeText(markers / "shared_album_comments.json", "{}");
  EXPECT_EQ(FSCatalogHelperDetector::detect(markers.string()), std::make_pair(true, std::optional(markers.string())));

  const fs::path archive = folder.path() / "Archive";
  // With the browser page beside it, the subfolder becomes the root, not the folder that was asked
  // about.
  testing::writeText(archive / "archive_browser.html", "<html/>");
  testing::writeText(archive / "Google Photos" / ".hidden", "x");
  EXPECT_EQ(FSCatalogHelperDetector::detect(archive.string()),
            std::make_pair(true, std::optional((archive / "Google Photos").string())));
  // Named so and not empty (a hidden entry counts): the folder itself is the root.
  EXPECT_EQ(FSCatalogHelperDetector::detect((archive / "Google Photos").string()),
            std::make_pair(true, std::optional<std::string>()));
  // The name without any content is not enough, in contrast to the folder above, which holds just
  // one hidden file.
  fs::create_directories(folder.path() / "Empty" / "Google Photos");
  EXPECT_FALSE(FSCatalogHelperDetector::detect((folder.path() / "Empty" / "Google Photos").string()).first);
}

}  // namespace
}  // namespace tremoline::kit
