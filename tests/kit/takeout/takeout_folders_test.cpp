/*
 * Drives the stages of reading a takeout's folders one by one: a scan passes sub-folders and their
 * content to a callback, a generator numbers keywords, and a folder's metadata files are sorted
 * into album data, photo data and failures. Each file-based test writes its input into its own
 * temporary folder, so none depends on another's files. Bad input is part of the contract: a
 * missing root scans quietly, and JSON that can't be used ends up as a failure text or a log line
 * while the other files are still read.
 */
#include "kit/takeout/takeout_folders.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "kit/support/kit_error.h"
#include "support/kit/captured_kit_log.h"
#include "support/kit/takeout_fixture.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

// Sorted because directory iteration has no guaranteed order, while the expected lists are
// compared element by element.
std::vector<std::string> names(const std::vector<fs::path>& paths) {
  std::vector<std::string> result;
  for (const auto& path : paths) result.push_back(path.filename().string());
  std::sort(result.begin(), result.end());
  return result;
}

TEST(TakeoutFolders, ScannerHandsOverSubFoldersOneLevelDeep) {
  tests::TemporaryFolder root;
  testing::writeTakeoutMedia(root.path() / "Photos from 2019" / "a.jpg", 1);
  testing::writeTakeoutText(root.path() / "Photos from 2019" / ".hidden.json", "{}");
  // Inner is listed as content of Trip but gets no callback of its own, so deep.jpg appears
  // nowhere.
  testing::writeTakeoutMedia(root.path() / "Trip" / "Inner" / "deep.jpg", 2);
  testing::writeTakeoutMedia(root.path() / ".hidden" / "b.jpg", 3);
  // A file directly in the root belongs to no sub-folder and must not cause a callback.
  testing::writeTakeoutText(root.path() / "print-subscriptions.json", "{}");

  std::map<std::string, std::vector<std::string>> seen;
  GooglePhotoFoldersScanner(root.path(), [&](const fs::path& folder, const std::vector<fs::path>& content) {
    seen[folder.filename().string()] = names(content);
  }).scan();
  EXPECT_EQ(seen,
            (std::map<std::string, std::vector<std::string>>{{"Photos from 2019", {"a.jpg"}}, {"Trip", {"Inner"}}}));

  tests::TemporaryFolder empty;
  int calls = 0;
  GooglePhotoFoldersScanner(empty.path(), [&](const fs::path&, const std::vector<fs::path>&) { ++calls; }).scan();
  GooglePhotoFoldersScanner(empty.path() / "missing", [&](const fs::path&, const std::vector<fs::path>&) {
    ++calls;
  }).scan();
  EXPECT_EQ(calls, 0);
}

TEST(TakeoutFolders, KeywordIdsFollowFirstUseAndEntitiesAreErrors) {
  GooglePhotoKeywordIdGenerator generator;
  EXPECT_EQ(generator.keywordId("a"), 1);
  EXPECT_EQ(generator.keywordId("a"), 1);
  EXPECT_EQ(generator.keywordId("b"), 2);
  EXPECT_EQ(generator.keywordId("c"), 3);
  // Keywords and local ids draw on one counter: a, b and c took 1 to 3, this takes 4,
  // currentLocalId reads 4 without advancing, and the new keyword d gets 5.
  EXPECT_EQ(generator.nextLocalId(), 4);
  EXPECT_EQ(generator.currentLocalId(), 4);
  EXPECT_EQ(generator.keywordId("d"), 5);
  EXPECT_THROW(generator.makeEntity("ref", std::nullopt, std::nullopt), KitError);
}

TEST(TakeoutFolders, MetadataFilesOfAFolder) {
  tests::TemporaryFolder folder;
  const auto file = [&](const std::string& name, const std::string& text) {
    testing::writeTakeoutText(folder.path() / name, text);
    return folder.path() / name;
  };
  const auto first = file("metadata.json", testing::takeoutAlbumJson("First"));
  const auto photo = file("a.jpg.JSON", testing::takeoutPhotoJson("a.jpg", "1600000000", {"Anna"}));
  const auto bad = file("b.jpg.json", "{\"title\": \"b.jpg\", ");
  const auto noAccess = file("metadata(1).json", R"({"albumData":{"title":"Broken"}})");
  const auto last = file("metadata(2).json", testing::takeoutAlbumJson("Last", "1500000000"));
  // Well-formed JSON that describes neither an album nor a photo: it adds no entry and no failure.
  const auto other = file("print-subscriptions.json", R"({"title":"x"})");

  const auto metadata =
      processFolderMetadataFiles({first, photo, bad, noAccess, last, other, folder.path() / "gone.json"});
  ASSERT_TRUE(metadata.albumMetadata);
  // The list holds two readable album files, and the later one in the order passed in wins.
  EXPECT_EQ(metadata.albumMetadata->title, "Last");
  ASSERT_EQ(metadata.metadataByPath.size(), 1u);
  EXPECT_EQ(metadata.metadataByPath.at(photo.string()).title, "a.jpg");
  // Failures keep the input order, so the indexes below match bad, noAccess and gone.json. The
  // size must be asserted first, or indexing could run past the end.
  ASSERT_EQ(metadata.failures.size(), 3u);
  EXPECT_NE(metadata.failures[0].find(bad.string()), std::string::npos);
  EXPECT_NE(metadata.failures[1].find(noAccess.string()), std::string::npos);
  EXPECT_NE(metadata.failures[2].find("gone.json"), std::string::npos);

  // A failed album file after a good one keeps the good one.
  EXPECT_EQ(processFolderMetadataFiles({first, noAccess}).albumMetadata->title, "First");
}

// What a metadata file loses is logged, naming the file.
TEST(TakeoutFolders, MetadataFilesThatCannotBeTakenWholeAreLogged) {
  tests::TemporaryFolder folder;
  const struct {
    const char* name;
    const char* text;
    platform::LogLevel level;
    const char* line;
  } cases[] = {
      {"b.jpg.json", "{\"title\": \"b.jpg\", ", platform::LogLevel::error, "Could not parse json file at "},
      {"c.jpg.json",
       R"({"title":"c.jpg","description":"","photoTakenTime":{"timestamp":"1600000000"},"favorited":"yes"})",
       platform::LogLevel::warning, "Left out wrongly typed members of "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The full path is part of the expected line, so a message that doesn't name its file fails.
    const auto path = folder.path() / c.name;
    testing::writeTakeoutText(path, c.text);
    ::tremoline::testing::CapturedKitLog log;
    processFolderMetadataFiles({path});
    EXPECT_TRUE(log.has(c.level, c.line + path.string())) << log.all();
  }
}

}  // namespace
}  // namespace tremoline::kit
