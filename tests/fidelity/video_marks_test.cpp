// A video's marks, texts, place and time (its flag, label, rating, favourite, title, caption,
// position and capture time) reach each destination or are a loss its row of the capability table
// names, for the video the run names under it. The matrix's sources hold no marked video: this
// clip carries every one.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/db/database.h"
#include "kit/captureone/creator/captureone_catalog_creator.h"
#include "kit/conversion/conversion_run.h"
#include "kit/conversion/destination_capabilities.h"
#include "kit/folders/folders_catalog_creator.h"
#include "kit/lightroom/creator/lightroom_catalog_creator.h"
#include "kit/photos/creator/new_apple_photos_catalog_creator.h"
#include "kit/photos/creator/new_apple_photos_catalog_creator_options.h"
#include "kit/reader/catalog_helper_factory.h"
#include "support/kit/lightroom/lightroom_video_catalog.h"
#include "support/kit/listing/capability_losses.h"
#include "support/kit/listing/same_content.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

// Keywords have tests of their own (a destination's flags may become keywords), and a video's name
// is its file's or its title's as each catalog records it.
const std::set<std::string> kMarks{"flag",    "label",    "rating",    "favorite",    "title",
                                   "caption", "latitude", "longitude", "captureDate", "captureDateOffset"};

CatalogListing videosOf(const std::string& path) {
  auto reader = CatalogHelperFactory::getCatalogHelper(path, {});
  if (!reader) return {};
  reader->load(CatalogLoadingHint::standard);
  return testing::rewrittenMatchKeys(catalogListing(reader, {"videos"}), testing::fileNameMatchKey);
}

// No mark is the mark's neutral value: a catalog that records every video's favourite or rating
// records "false" and 0 where another records nothing.
bool neutral(const std::string& text) { return text == "null" || text == "false" || text == "0"; }

struct Written {
  std::optional<std::string> path;
  std::optional<CatalogCreatorResult> result;
};

TEST(VideoMarks, AVideosMarksArriveOrAreALossTheRunNames) {
  tests::TemporaryFolder folder;
  const auto catalog = testing::buildLightroomVideoCatalog(folder.path() / "source");
  {
    // The clip shows a person too.
    core::db::Database db(catalog);
    db.execute(
        "INSERT INTO AgLibraryKeyword (id_global, name, lc_name, parent, keywordType) VALUES "
        "('KW-ANNA', 'Anna', 'anna', 1, 'person')");
    db.execute(
        "INSERT INTO AgLibraryKeywordImage (image, tag) SELECT id_local, ? FROM Adobe_images WHERE "
        "id_global = 'CLIP'",
        {db.lastInsertedRowId()});
  }
  const auto reader = [&] { return CatalogHelperFactory::getCatalogHelper(catalog, {}); };
  const struct {
    const char* destination;
    CatalogType kind;
    std::string generation;
    std::function<Written(const fs::path&)> convert;
  } runs[] = {
      {"Apple Photos", CatalogType::newApplePhotos(), "",
       [&](const fs::path& out) -> Written {
         NewApplePhotosCatalogCreatorOptions options("Out", out.string());
         options._copyReferencedMasterFiles = true;
         options._ignoreVideos = false;
         auto creator = NewApplePhotosCatalogCreator::make(&static_cast<const CatalogCreatorOptions&>(options));
         const auto outcome = runConversion(reader(), creator);
         EXPECT_FALSE(outcome.error);
         return {creator->bundleURL(), outcome.result};
       }},
      {"Capture One 23", CatalogType::captureOne(), "v23",
       [&](const fs::path& out) -> Written {
         CaptureOneCatalogCreatorOptions options("Out", CaptureOneLibraryVersion::v23, out.string());
         const auto outcome = convertIntoCaptureOne(reader(), options);
         EXPECT_FALSE(outcome.error);
         if (!outcome.catalogPath) return {std::nullopt, outcome.result};
         return {fs::path(*outcome.catalogPath).parent_path().string(), outcome.result};
       }},
      {"a folder tree with sidecars", CatalogType::fileSystem(), "xmp",
       [&](const fs::path& out) -> Written {
         FoldersCatalogCreatorOptions options("Out", out.string(), FolderLayoutType::Flat);
         options.copyReferencedMasterFiles_ = true;
         options.exportSidecarXMP_ = true;
         const auto outcome = convertIntoFolders(reader(), options);
         EXPECT_FALSE(outcome.error);
         return {(out / "Out").string(), outcome.result};
       }},
      {"Lightroom Classic", CatalogType::lightroom(), "",
       [&](const fs::path& out) -> Written {
         LightroomCatalogCreatorOptions options("Out", LRLibraryVersion::v12, out.string());
         options._copyReferencedMasterFiles = true;
         const auto outcome = convertIntoLightroom(reader(), options);
         EXPECT_FALSE(outcome.error);
         return {outcome.catalogPath, outcome.result};
       }},
  };
  const auto source = videosOf(catalog);
  // The clip carries its marks, or the test compares nothing.
  const auto* videos = source.section("videos");
  ASSERT_TRUE(videos);
  const auto clip = std::find_if(videos->rows.begin(), videos->rows.end(),
                                 [](const ListingRow& row) { return row.matchKey == "IMG_0002.MOV"; });
  ASSERT_NE(clip, videos->rows.end());
  for (const auto& [field, text] : std::vector<std::pair<std::string, std::string>>{
           {"flag", "pick"}, {"label", "red"}, {"rating", "4"}, {"people", "[Anna]"}, {"caption", "\"Waves at noon\""}})
    EXPECT_EQ(clip->field(field) ? listingValueText(clip->field(field)->value) : "(no field)", text) << field;
  for (const auto& run : runs) {
    SCOPED_TRACE(run.destination);
    const auto written = run.convert(folder.path() / run.destination);
    ASSERT_TRUE(written.path);
    ASSERT_TRUE(written.result);
    const auto allowed = testing::capabilityLosses(run.kind, run.generation);
    for (const auto& difference : testing::listingDifferences(source, videosOf(*written.path))) {
      // The clip is the video with every mark; its copy and the Live Photo's motion have others' tests.
      if (difference.row != "IMG_0002.MOV" || !kMarks.count(difference.field)) continue;
      if (neutral(difference.expected) && neutral(difference.actual)) continue;
      const auto left = testing::unexpectedDifferences({difference}, allowed);
      if (!left.empty()) {
        ADD_FAILURE() << "not a loss of the table: " << difference.text();
        continue;
      }
      // One of the losses that allow it names the clip: the loss, not a neighbour that happens to
      // cover the field, is what the run reports.
      std::vector<std::string> covering;
      bool named = false;
      for (const auto& loss : allowed) {
        if (!testing::unexpectedDifferences({difference}, {loss}).empty()) continue;
        covering.push_back(loss.reason);
        for (const auto& object :
             written.result->issueObjects(CatalogCreatorIssueCategory::catalogContent,
                                          CatalogCreatorIssueSubCategory::lossInDestination(loss.reason)))
          named = named || object.displayName() == "IMG_0002.MOV";
      }
      EXPECT_TRUE(named) << "the run does not name the clip under any of " << ::testing::PrintToString(covering)
                         << ", shown by " << difference.text();
    }
  }
}

}  // namespace
}  // namespace tremoline::kit
