// A photo or clip whose original version was deleted in Aperture (it waits in the trash) is the copy
// that remains: that version is the photo in every destination, with its marks and title, nothing
// of the deleted one arrives, and the run counts the photo as converted.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kit/captureone/creator/captureone_catalog_creator.h"
#include "kit/conversion/conversion_run.h"
#include "kit/folders/folders_catalog_creator.h"
#include "kit/lightroom/creator/lightroom_catalog_creator.h"
#include "kit/luminar/creator/luminar_catalog_creator.h"
#include "kit/photos/creator/new_apple_photos_catalog_creator_options.h"
#include "kit/reader/catalog_helper_factory.h"
#include "kit/reader/catalog_listing.h"
#include "support/kit/aperture/aperture_fixture.h"
#include "support/kit/listing/same_content.h"
#include "support/kit/photos/into_photos_run.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

struct Written {
  std::optional<std::string> path;
  std::optional<CatalogCreatorResult> result;
};

struct DestinationRun {
  const char* destination;
  bool keepsStars;
  bool holdsVideos;
  std::function<Written(const CatalogHelperPtr&, const fs::path&)> convert;
};

const std::vector<DestinationRun>& destinations() {
  static const std::vector<DestinationRun> runs{
      {"Lightroom Classic", true, true,
       [](const CatalogHelperPtr& reader, const fs::path& out) -> Written {
         LightroomCatalogCreatorOptions options("Out", LRLibraryVersion::v12, out.string());
         const auto outcome = convertIntoLightroom(reader, options);
         return {outcome.catalogPath, outcome.result};
       }},
      {"Capture One 23", true, true,
       [](const CatalogHelperPtr& reader, const fs::path& out) -> Written {
         CaptureOneCatalogCreatorOptions options("Out", CaptureOneLibraryVersion::v23, out.string());
         const auto outcome = convertIntoCaptureOne(reader, options);
         if (!outcome.catalogPath) return {std::nullopt, outcome.result};
         return {fs::path(*outcome.catalogPath).parent_path().string(), outcome.result};
       }},
      {"Luminar Neo", true, false,
       [](const CatalogHelperPtr& reader, const fs::path& out) -> Written {
         LuminarCatalogCreatorOptions options("Out", out.string());
         options.appVersion = LuminarAppVersion::luminarNeo;
         const auto outcome = convertIntoLuminar(reader, options);
         return {outcome.catalogPath, outcome.result};
       }},
      // Photos has no stars: the photo keeps its title there.
      {"Apple Photos", false, true,
       [](const CatalogHelperPtr& reader, const fs::path& out) -> Written {
         NewApplePhotosCatalogCreatorOptions options("Out", out.string());
         options._ignoreVideos = false;
         const auto run = testing::convertIntoPhotos(reader, options);
         return {run.creator->bundleURL(), run.outcome.result};
       }},
      {"a folder tree with sidecars", true, true,
       [](const CatalogHelperPtr& reader, const fs::path& out) -> Written {
         FoldersCatalogCreatorOptions options("Out", out.string(), FolderLayoutType::Flat);
         options.exportSidecarXMP_ = true;
         const auto outcome = convertIntoFolders(reader, options);
         return {(out / "Out").string(), outcome.result};
       }},
  };
  return runs;
}

// The rows of `section` a catalog holds of the file `file` (keyed by the file names the writers give).
std::vector<ListingRow> rowsOf(const std::string& path, const std::string& section, const std::string& file) {
  auto reader = CatalogHelperFactory::getCatalogHelper(path, {});
  if (!reader) return {};
  reader->load(CatalogLoadingHint::standard);
  const auto listing = testing::rewrittenMatchKeys(catalogListing(reader, {section}), testing::fileNameMatchKey);
  std::vector<ListingRow> out;
  if (const auto* rows = listing.section(section))
    for (const auto& row : rows->rows)
      if (row.matchKey.rfind(file, 0) == 0) out.push_back(row);
  return out;
}

std::string fieldText(const ListingRow& row, const std::string& field) {
  return row.field(field) ? listingValueText(row.field(field)->value) : "(no field)";
}

TEST(DeletedOriginalVersion, TheRemainingCopyIsThePhotoInEveryDestination) {
  tests::TemporaryFolder folder;
  const auto library = tests::writeDeletedOriginalApertureLibrary((folder.path() / "source").string());
  for (const auto& run : destinations()) {
    SCOPED_TRACE(run.destination);
    const auto written =
        run.convert(CatalogHelperFactory::getCatalogHelper(library, {}), folder.path() / "out" / run.destination);
    ASSERT_TRUE(written.path && written.result);
    // Both photos arrived: no master is counted as left out.
    for (const auto& row : written.result->issueRows())
      EXPECT_EQ(row.issueType.find(" expected, "), std::string::npos) << row.issueType << ": " << row.details;
    // The photo is its copy, under its file's own name, once: not a copy beside a photo of nothing.
    const auto photo = rowsOf(*written.path, "versions", "IMG_0100");
    ASSERT_EQ(photo.size(), 1u);
    EXPECT_EQ(photo.front().matchKey.rfind("IMG_0100.JPG", 0), 0u) << photo.front().matchKey;
    // Nothing of the deleted version arrives.
    EXPECT_EQ(fieldText(photo.front(), "title"), "Gletscher");
    EXPECT_EQ(fieldText(photo.front(), "latitude"), "null");
    if (run.keepsStars) {
      EXPECT_EQ(fieldText(photo.front(), "rating"), "3");
    }
    // The photo of one version is untouched.
    const auto alone = rowsOf(*written.path, "versions", "IMG_0101");
    ASSERT_EQ(alone.size(), 1u);
    if (run.keepsStars) {
      EXPECT_EQ(fieldText(alone.front(), "rating"), "2");
    }
    if (!run.holdsVideos) continue;
    // The clip is its remaining copy too.
    const auto clip = rowsOf(*written.path, "videos", "MVI_0102");
    ASSERT_EQ(clip.size(), 1u);
    EXPECT_EQ(clip.front().matchKey.rfind("MVI_0102.MOV", 0), 0u) << clip.front().matchKey;
    EXPECT_EQ(fieldText(clip.front(), "title"), "Bahnhof");
    if (run.keepsStars) {
      EXPECT_EQ(fieldText(clip.front(), "rating"), "4");
    }
    // Its trim is named under the clip's own name, as the run names the clip.
    std::vector<std::string> trimmed;
    for (const auto& row : written.result->issueRows())
      if (row.details.find("Edits of Aperture videos") != std::string::npos) trimmed.push_back(row.catalogObject);
    EXPECT_EQ(trimmed, std::vector<std::string>{"MVI_0102.MOV"});
  }
}

}  // namespace
}  // namespace tremoline::kit
