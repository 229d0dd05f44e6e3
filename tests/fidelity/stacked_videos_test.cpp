// A stack holding a photo and a video keeps both where the destination keeps stacks.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <utility>
#include <string>
#include <vector>

#include "core/db/database.h"
#include "kit/captureone/creator/captureone_catalog_creator.h"
#include "kit/lightroom/creator/lightroom_catalog_creator.h"
#include "kit/reader/catalog_helper_factory.h"
#include "kit/reader/catalog_listing.h"
#include "support/kit/lightroom/lightroom_video_catalog.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

// The video catalog with its Live Photo's still and its clip stacked, collapsed.
std::string stackedCatalog(const fs::path& folder) {
  const auto catalog = testing::buildLightroomVideoCatalog(folder);
  core::db::Database db(catalog);
  db.execute("INSERT INTO AgLibraryFolderStack (id_global, collapsed, text) VALUES ('STACK-V', 1, '')");
  const auto stack = db.lastInsertedRowId();
  for (const auto& [uuid, position] : {std::pair{"LP", "1.0"}, std::pair{"CLIP", "2.0"}})
    db.execute("INSERT INTO AgLibraryFolderStackImage (stack, image, position) SELECT ?, id_local, ? FROM "
               "Adobe_images WHERE id_global = ?",
               {stack, std::string(position), std::string(uuid)});
  return catalog;
}

// Each stack of the catalog as the number of its members and whether it is expanded.
std::vector<std::pair<std::size_t, bool>> stacksOf(const std::string& path) {
  auto reader = CatalogHelperFactory::getCatalogHelper(path, {});
  if (!reader) return {};
  reader->load(CatalogLoadingHint::standard);
  std::vector<std::pair<std::size_t, bool>> out;
  if (auto* stacks = capability<HasStacks>(reader.get()))
    for (const auto& stack : stacks->stacks())
      if (stack) out.emplace_back(stack->versionUuids().size(), stack->isExpanded());
  return out;
}

TEST(StackedVideos, AStackOfAPhotoAndAVideoKeepsBoth) {
  tests::TemporaryFolder folder;
  const auto catalog = stackedCatalog(folder.path() / "source");
  const auto reader = [&] { return CatalogHelperFactory::getCatalogHelper(catalog, {}); };
  ASSERT_EQ(stacksOf(catalog), (std::vector<std::pair<std::size_t, bool>>{{2, false}}));
  const struct {
    const char* destination;
    std::size_t members;
    std::function<std::optional<std::string>(const fs::path&)> convert;
  } runs[] = {
      {"Lightroom", 2,
       [&](const fs::path& out) -> std::optional<std::string> {
         LightroomCatalogCreatorOptions options("Out", LRLibraryVersion::v12, out.string());
         const auto outcome = convertIntoLightroom(reader(), options);
         EXPECT_FALSE(outcome.error);
         // No stack task fails for want of the video's image.
         if (outcome.result) {
           for (const auto& row : outcome.result->issueRows()) {
             EXPECT_NE(row.issueType, "Failed task") << row.details;
           }
         }
         return outcome.catalogPath;
       }},
      // A Capture One stack holds images: the clip's copy, a variant of its image, comes along.
      {"Capture One 23", 3,
       [&](const fs::path& out) -> std::optional<std::string> {
         CaptureOneCatalogCreatorOptions options("Out", CaptureOneLibraryVersion::v23, out.string());
         const auto outcome = convertIntoCaptureOne(reader(), options);
         EXPECT_FALSE(outcome.error);
         if (!outcome.catalogPath) return std::nullopt;
         return fs::path(*outcome.catalogPath).parent_path().string();
       }},
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(run.destination);
    const auto written = run.convert(folder.path() / run.destination);
    ASSERT_TRUE(written);
    EXPECT_EQ(stacksOf(*written), (std::vector<std::pair<std::size_t, bool>>{{run.members, false}}));
  }
}

// The stack's members as the listing names them, and every match key of its photos and videos.
std::pair<std::string, std::set<std::string>> listedStack(const std::string& path) {
  auto reader = CatalogHelperFactory::getCatalogHelper(path, {});
  if (!reader) return {};
  reader->load(CatalogLoadingHint::standard);
  const auto listing = catalogListing(reader, {"versions", "videos", "stacks"});
  std::set<std::string> known;
  for (const char* section : {"versions", "videos"})
    if (const auto keys = listing.matchKeys.find(section); keys != listing.matchKeys.end())
      for (const auto& [id, key] : keys->second) known.insert(key);
  const auto* stacks = listing.section("stacks");
  if (!stacks || stacks->rows.size() != 1) return {"", known};
  return {stacks->rows[0].matchKey, known};
}

// The listing names a stacked video by its row as it names the photo beside it, so the stack of
// the source and the one written name the clip alike.
TEST(StackedVideos, TheListingNamesAStackedVideoByItsRow) {
  tests::TemporaryFolder folder;
  const auto catalog = stackedCatalog(folder.path() / "source");
  const auto [members, known] = listedStack(catalog);
  std::vector<std::string> names;
  std::stringstream split(members);
  for (std::string name; std::getline(split, name, ',');) names.push_back(name);
  ASSERT_EQ(names.size(), 2u) << members;
  for (const auto& name : names) EXPECT_EQ(known.count(name), 1u) << name;

  LightroomCatalogCreatorOptions options("Out", LRLibraryVersion::v12, (folder.path() / "out").string());
  const auto outcome = convertIntoLightroom(CatalogHelperFactory::getCatalogHelper(catalog, {}), options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.catalogPath);
  // The written catalog finds the still where the source's record could not; the clip is the same.
  EXPECT_NE(listedStack(*outcome.catalogPath).first.find("," + names[1]), std::string::npos) << names[1];
}

}  // namespace
}  // namespace tremoline::kit
