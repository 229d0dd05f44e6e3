/*
 * Checks the kit's file helpers against real files: allocated size by extension, attributes and
 * identifiers, sidecar names, refusal of unusable masters, and digests. A fixture gives each test
 * its own temporary folder and hooks a callback into the kit's shared logger, so a test can
 * compare both the result and the lines logged on the way. The logger and the finder features
 * outlive a single test, so what a test changes there has to be put back.
 */
#include "kit/support/file_utilities.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>

#include "kit/support/kesp_catalog_kit_module.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

class FileUtilitiesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tremoline-kit-files-XXXXXX").string();
    // mkdtemp replaces the X characters inside the string it is given, so pattern holds the real
    // folder name only after this call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder = pattern;
    logger = KespCatalogKitModule::logger();
    logger->addCallbackDestination(
        platform::LogLevel::verbose,
        [this](platform::LogLevel level, const std::string& line) { lines.emplace_back(level, line); });
  }
  void TearDown() override {
    // The callback holds this fixture's address and the logger can outlive the fixture, so the
    // destination has to go before the object does.
    logger->removeAllDestinations();
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
  fs::path write(const fs::path& relative, std::size_t bytes) {
    const fs::path path = folder / relative;
    fs::create_directories(path.parent_path());
    // The unnamed stream closes at the end of this statement, so the bytes are written out before
    // a caller looks at the file.
    std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
    return path;
  }
  static std::uint64_t allocated(const fs::path& path) {
    struct stat info {};
    ::lstat(path.c_str(), &info);
    // st_blocks counts units of 512 bytes whatever the block size of the file system, so 8 blocks
    // make 4096 bytes.
    return static_cast<std::uint64_t>(info.st_blocks) * 512u;
  }

  fs::path folder;
  std::shared_ptr<platform::Logger> logger;
  std::vector<std::pair<platform::LogLevel, std::string>> lines;
};

TEST_F(FileUtilitiesTest, AllocatedSizeCountsOnlyTheRequestedKinds) {
  const fs::path jpg = write("a.JPG", 8192);
  write("b.cr2", 5000);
  write("c", 3000);
  write(".hidden/d.jpg", 100);
  // The match ignores case and takes in hidden folders: a.JPG and .hidden/d.jpg both count for
  // "jpg".
  const std::uint64_t expected = allocated(jpg) + allocated(folder / ".hidden/d.jpg");
  ASSERT_GT(expected, 0u);
  EXPECT_EQ(allocatedSizeOfDirectory(folder, {"jpg"}), expected);
  // Just b.cr2 is reported; c has no extension and is passed over without a line.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].first, platform::LogLevel::warning);
  EXPECT_NE(lines[0].second.find("cr2 HAS BEEN IGNORED IN "), std::string::npos);
  EXPECT_NE(lines[0].second.find("b.cr2"), std::string::npos);
}

TEST_F(FileUtilitiesTest, PackagesCountTheirFilesNotThemselvesAndErrorsAreReported) {
  const fs::path inside = write("Library.photoslibrary/database/photo.jpg", 4096);
  write("Library.photoslibrary/Info.plist", 100);
  lines.clear();
  // The package folder's own extension is in the list, yet the sum holds just the two files inside
  // it.
  EXPECT_EQ(allocatedSizeOfDirectory(folder, {"photoslibrary", "jpg", "plist"}),
            allocated(inside) + allocated(folder / "Library.photoslibrary/Info.plist"));

  const fs::path empty = folder / "empty";
  fs::create_directory(empty);
  EXPECT_EQ(allocatedSizeOfDirectory(empty, {"jpg"}), 0u);

  try {
    allocatedSizeOfDirectory(folder / "missing", {"jpg"});
    FAIL() << "walked a missing folder";
  } catch (const KitFileError& error) {
    EXPECT_EQ(error.path(), folder / "missing");
    EXPECT_NE(std::string(error.what()).find("missing"), std::string::npos);
  }
}

TEST_F(FileUtilitiesTest, AttributesAndIdentifiers) {
  const fs::path file = write("photo.jpg", 10);
  const FileAttributes attributes = getFileAttributes(file);
  ASSERT_FALSE(attributes.empty());
  EXPECT_EQ(attributes.type, fs::file_type::regular);
  EXPECT_EQ(attributes.size, 10u);
  struct stat info {};
  ::lstat(file.c_str(), &info);
  EXPECT_EQ(attributes.fileNumber, static_cast<std::int64_t>(info.st_ino));
  EXPECT_TRUE(attributes.modificationDate.has_value());
  EXPECT_EQ(fileIdentifier(file), static_cast<std::int64_t>(info.st_ino));
  // An identifier handed in wins over the one on disk, so 77 comes back unchanged.
  EXPECT_EQ(fileIdentifier(file, FileResourceValues{77}), 77);
  EXPECT_TRUE(lines.empty());

  const fs::path missing = folder / "missing.jpg";
  EXPECT_TRUE(getFileAttributes(missing).empty());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].second.find("Could not get file attributes at " + missing.string()), std::string::npos);
  EXPECT_EQ(lines[1].first, platform::LogLevel::error);
  EXPECT_EQ(fileIdentifier(missing, FileResourceValues{}), 0);
}

TEST_F(FileUtilitiesTest, SidecarsFollowTheFinderFeatures) {
  using Finder = KespCatalogKitModule::Features::Finder;
  EXPECT_TRUE(isSideCar("a.XMP"));
  EXPECT_FALSE(isSideCar("a.dop"));
  EXPECT_FALSE(isSideCar("xmp"));
  // Setting the features replaces the list, so xmp stops being a sidecar extension once XMP is
  // absent from it.
  KespCatalogKitModule::setFinderFeatures({Finder::DXO, Finder::ON1});
  EXPECT_FALSE(isSideCar("a.xmp"));
  EXPECT_TRUE(isSideCar("a.dop"));
  EXPECT_TRUE(isSideCar("/x/y/a.ON1"));
  KespCatalogKitModule::setFinderFeatures({Finder::XMP});
}

TEST_F(FileUtilitiesTest, OnlyRegularFilesAreOpenedAsMasters) {
  using Case = MasterFileRefusal::Case;
  const fs::path photo = write("photo.jpg", 10);
  const fs::path empty = write("empty.jpg", 0);
  const fs::path pipe = folder / "pipe.jpg";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  fs::create_symlink(photo, folder / "link.jpg");
  fs::create_directory_symlink(folder, folder / "folder-link.jpg");
  // One path with its expected answers; a recordedSize of nullopt means that no size is known for
  // the file, and a refusal of nullopt means that none is expected.
  struct Row {
    std::string path;
    std::optional<std::uint64_t> recordedSize;
    std::optional<Case> refusal;
    bool openable;
  };
  // Links are judged by their target, so link.jpg passes and folder-link.jpg does not. A path
  // below photo.jpg is missing, as a regular file has no children. The 10-byte photo passes even
  // with a recorded size of 99.
  const std::vector<Row> rows = {
      {photo.string(), 10, std::nullopt, true},
      {(folder / "link.jpg").string(), std::nullopt, std::nullopt, true},
      // Only an empty file counts against a recorded size; it may still be opened.
      {empty.string(), 10, Case::sizeMismatch, true},
      {photo.string(), 99, std::nullopt, true},
      {(folder / "missing.jpg").string(), std::nullopt, Case::missing, false},
      {(folder / "photo.jpg" / "below").string(), std::nullopt, Case::missing, false},
      {folder.string(), std::nullopt, Case::notARegularFile, false},
      {(folder / "folder-link.jpg").string(), std::nullopt, Case::notARegularFile, false},
      // Opening a pipe would hold the run; a file of the kernel's reads nonsense.
      {pipe.string(), std::nullopt, Case::notARegularFile, false},
      {"/proc/self/status", std::nullopt, Case::notARegularFile, false},
      {(folder / "bad\nname.jpg").string(), std::nullopt, Case::unusablePath, false},
  };
  for (const auto& row : rows) {
    const auto refusal = masterFileRefusal(row.path, row.recordedSize);
    EXPECT_EQ(refusal ? std::optional<Case>(refusal->which) : std::nullopt, row.refusal) << row.path;
    if (refusal) {
      EXPECT_FALSE(refusal->message.empty()) << row.path;
    }
    EXPECT_EQ(isOpenableMasterFile(row.path), row.openable) << row.path;
  }
}

TEST_F(FileUtilitiesTest, ContentDigestIsLowerCaseSha256) {
  const fs::path empty = write("empty.bin", 0);
  EXPECT_EQ(contentDigest(empty), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  const fs::path abc = folder / "abc.txt";
  // No line end is written: the digest below is that of exactly three bytes.
  std::ofstream(abc) << "abc";
  EXPECT_EQ(contentDigest(abc), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(md5Digest(empty).size(), 16u);
  // hexByteStrings gives one text per byte, so the front is the first byte of the digest.
  EXPECT_EQ(hexByteStrings(md5Digest(abc)).front(), "90");  // 900150983cd24fb0d6963f7d28e17f72
  EXPECT_THROW(contentDigest(folder / "missing"), KitFileError);
  // A byte below 0x10 keeps its leading zero: 0x00 becomes 00.
  EXPECT_EQ(hexByteStrings(std::vector<std::uint8_t>{0x00, 0xab, 0xff}), (std::vector<std::string>{"00", "ab", "ff"}));
}

}  // namespace
}  // namespace tremoline::kit
