// A catalog made on Windows whose roots and folders are separated by backslashes ("2024" and a
// backslash, "C:" and backslashes): under such a root a backslash separates folders, so the catalog
// reads and converts as its twin written with Lightroom's own slashes does, photos offline included.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <tuple>

#include "core/db/database.h"
#include "kit/lightroom/creator/lightroom_catalog_creator.h"
#include "kit/lightroom/lightroom_catalog_helper.h"
#include "kit/reader/catalog_listing.h"
#include "support/kit/lightroom/lightroom_windows_catalog.h"
#include "support/kit/lightroom/loaded_lightroom_reader.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

const std::string kTokyo = "\u6771\u4eac";
const std::string kBackslash = "\\";

// A master's path where this machine has it, and as the catalog recorded it.
struct MasterPaths {
  std::string path;
  std::string recorded;
  bool operator==(const MasterPaths&) const = default;
};

void PrintTo(const MasterPaths& paths, std::ostream* out) {
  *out << paths.path << " (recorded " << paths.recorded << ")";
}

std::map<std::string, MasterPaths> masterPaths(LightroomCatalogHelper& reader) {
  std::map<std::string, MasterPaths> paths;
  for (const auto& master : reader.masters(nullptr))
    paths[master->uuid()] = {master->masterPath().value_or("-"), master->recordedMasterPath().value_or("-")};
  return paths;
}

using FileRow = std::tuple<std::string, std::string, std::string>;

// Root, folder below it and base name of each file of a written catalog.
std::set<FileRow> fileRows(const std::string& catalog) {
  core::db::Database db(catalog);
  std::set<FileRow> rows;
  db.forEachRow(
      "SELECT r.absolutePath, f.pathFromRoot, fi.baseName FROM AgLibraryFile fi JOIN AgLibraryFolder f ON "
      "f.id_local = fi.folder JOIN AgLibraryRootFolder r ON r.id_local = f.rootFolder",
      {}, [&](const core::db::Row& row) {
        rows.emplace(row.get<std::string>(0).value_or("-"), row.get<std::string>(1).value_or("-"),
                     row.get<std::string>(2).value_or("-"));
      });
  return rows;
}

TEST(WindowsFolderPaths, BackslashesSeparateTheFoldersOfWindowsRoots) {
  tests::TemporaryFolder folder;
  const auto pictures = (folder.path() / "Pictures").string();
  const std::map<std::string, MasterPaths> expected = {
      {"TOP", {pictures + "/top.jpg", "C:/Users/ines/Pictures/top.jpg"}},
      {"Y2", {pictures + "/2024/IMG_2.jpg", "C:/Users/ines/Pictures/2024/IMG_2.jpg"}},
      {"J1", {pictures + "/2024/" + kTokyo + "/IMG_1.jpg", "C:/Users/ines/Pictures/2024/" + kTokyo + "/IMG_1.jpg"}},
      // Offline, the path keeps the recorded folders, with "/" between them.
      {"T3", {"//nas/photos/2019/Trip/old.jpg", "//nas/photos/2019/Trip/old.jpg"}},
      {"M4", {"/Volumes/Photos/2019/June/mac.jpg", "/Volumes/Photos/2019/June/mac.jpg"}},
  };
  const std::vector<std::string> folders = {"//nas/photos/2019/Trip", "/Volumes/Photos/2019/June",
                                            "C:/Users/ines/Pictures", "C:/Users/ines/Pictures/2024",
                                            "C:/Users/ines/Pictures/2024/" + kTokyo};
  for (const auto& [name, separator] : {std::pair{"Slashes", "/"}, std::pair{"Backslashes", "\\"}}) {
    SCOPED_TRACE(name);
    const auto reader =
        tests::loadedLightroomReader(tests::buildWindowsLightroomCatalog(folder.path(), name, separator));
    EXPECT_EQ(masterPaths(*reader), expected);
    const auto videos = reader->videos(nullptr);
    ASSERT_EQ(videos.size(), 1u);
    EXPECT_EQ(videos.front()->videoPath(), pictures + "/2024/clip.mov");
    auto listed = reader->masterFolders();
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, folders);
    // A file's root is found for the writers, offline too.
    for (const auto& [uuid, paths] : expected) EXPECT_TRUE(reader->masterRootFolder(paths.path)) << uuid;
  }
}

TEST(WindowsFolderPaths, ABackslashedCatalogListsAndConvertsAsItsSlashedTwin) {
  tests::TemporaryFolder folder;
  const auto slashed = tests::buildWindowsLightroomCatalog(folder.path(), "Slashes", "/");
  const auto backslashed = tests::buildWindowsLightroomCatalog(folder.path(), "Backslashes", kBackslash);
  EXPECT_EQ(listingText(catalogListing(tests::loadedLightroomReader(backslashed))),
            listingText(catalogListing(tests::loadedLightroomReader(slashed))));

  std::map<std::string, std::set<FileRow>> written;
  for (const auto& [name, catalog] : {std::pair{"Slashes", slashed}, std::pair{"Backslashes", backslashed}}) {
    LightroomCatalogCreatorOptions options("Converted", LRLibraryVersion::v12, (folder.path() / name).string());
    options._copyReferencedMasterFiles = false;
    const auto outcome = convertIntoLightroom(tests::loadedLightroomReader(catalog), options);
    ASSERT_FALSE(outcome.error) << name;
    ASSERT_TRUE(outcome.catalogPath) << name;
    written[name] = fileRows(*outcome.catalogPath);
  }
  const auto pictures = (folder.path() / "Pictures").string() + "/";
  const std::set<FileRow> expected = {
      {pictures, "", "top"},
      {pictures, "2024/", "IMG_2"},
      // Videos have roots of their own, their folders.
      {pictures + "2024/", "", "clip"},
      {pictures, "2024/" + kTokyo + "/", "IMG_1"},
      {"//nas/photos/", "2019/Trip/", "old"},
      {"/Volumes/Photos/", "2019/June/", "mac"},
  };
  EXPECT_EQ(written["Backslashes"], expected);
  EXPECT_EQ(written["Slashes"], expected);
}

}  // namespace
}  // namespace tremoline::kit
