// A video's virtual copy: kept where the destination keeps versions of a video, else named. A Live
// Photo's motion is written with its still and counted with it, never as a video that did not arrive.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "kit/captureone/creator/captureone_catalog_creator.h"
#include "kit/conversion/conversion_run.h"
#include "kit/conversion/destination_capabilities.h"
#include "kit/folders/folders_catalog_creator.h"
#include "kit/lightroom/creator/lightroom_catalog_creator.h"
#include "kit/luminar/creator/luminar_catalog_creator.h"
#include "kit/photos/creator/new_apple_photos_catalog_creator.h"
#include "kit/photos/creator/new_apple_photos_catalog_creator_options.h"
#include "kit/reader/catalog_helper_factory.h"
#include "kit/reader/catalog_listing.h"
#include "support/kit/lightroom/lightroom_video_catalog.h"
#include "support/kit/listing/capability_losses.h"
#include "support/kit/listing/listing_losses.h"
#include "support/kit/listing/same_content.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

// The issues of the result that name the item.
std::vector<std::string> issuesNaming(const CatalogCreatorResult& result, const std::string& item) {
  std::vector<std::string> lines;
  for (const auto& row : result.issueRows())
    if (row.name == item || row.catalogObject == item) lines.push_back(row.issueType + ": " + row.details);
  return lines;
}

TEST(VideoCopies, AVideosVirtualCopyIsNamedWhereTheDestinationKeepsNone) {
  tests::TemporaryFolder folder;
  const auto catalog = testing::buildLightroomVideoCatalog(folder.path() / "source");
  const auto reader = [&] { return CatalogHelperFactory::getCatalogHelper(catalog, {}); };
  const struct {
    const char* destination;
    CatalogType kind;
    std::string generation;
    std::function<std::optional<CatalogCreatorResult>(const fs::path&)> convert;
  } runs[] = {
      {"a folder tree with sidecars", CatalogType::fileSystem(), "xmp",
       [&](const fs::path& out) {
         FoldersCatalogCreatorOptions options("Out", out.string(), FolderLayoutType::Flat);
         options.copyReferencedMasterFiles_ = true;
         options.exportSidecarXMP_ = true;
         const auto outcome = convertIntoFolders(reader(), options);
         EXPECT_FALSE(outcome.error);
         return outcome.result;
       }},
      {"Apple Photos", CatalogType::newApplePhotos(), "",
       [&](const fs::path& out) {
         NewApplePhotosCatalogCreatorOptions options("Out", out.string());
         options._copyReferencedMasterFiles = true;
         options._ignoreVideos = false;
         const auto outcome = runConversion(
             reader(), NewApplePhotosCatalogCreator::make(&static_cast<const CatalogCreatorOptions&>(options)));
         EXPECT_FALSE(outcome.error);
         return outcome.result;
       }},
      {"Lightroom", CatalogType::lightroom(), "v12",
       [&](const fs::path& out) {
         LightroomCatalogCreatorOptions options("Out", LRLibraryVersion::v12, out.string());
         const auto outcome = convertIntoLightroom(reader(), options);
         EXPECT_FALSE(outcome.error);
         return outcome.result;
       }},
      {"Luminar 4", CatalogType::luminar4(), "",
       [&](const fs::path& out) {
         LuminarCatalogCreatorOptions options("Out", out.string());
         options._copyReferencedMasterFiles = true;
         options._ignoreVideos = false;
         const auto outcome = convertIntoLuminar(reader(), options);
         EXPECT_FALSE(outcome.error);
         return outcome.result;
       }},
      // Each version of a video is a variant of its image there.
      {"Capture One 23", CatalogType::captureOne(), "v23",
       [&](const fs::path& out) {
         CaptureOneCatalogCreatorOptions options("Out", CaptureOneLibraryVersion::v23, out.string());
         const auto outcome = convertIntoCaptureOne(reader(), options);
         EXPECT_FALSE(outcome.error);
         return outcome.result;
       }},
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(run.destination);
    const auto result = run.convert(folder.path() / run.destination);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->videoCount().actual, result->videoCount().expected);
    const auto* loss = DestinationCapabilities::of(run.kind, run.generation)->loss(DestinationFeature::videoCopies);
    if (!loss) {
      EXPECT_EQ(issuesNaming(*result, "IMG_0002.MOV (Short cut)"), std::vector<std::string>{});
      EXPECT_EQ(result->videoVersionCount().actual, result->videoVersionCount().expected);
      continue;
    }
    auto named = testing::namesReportedLost(*result, *loss);
    EXPECT_EQ(named, std::vector<std::string>{"IMG_0002.MOV (Short cut)"});
  }
}

// Into a destination that keeps a video's copies, the copy arrives with its own name, marks, texts and
// keywords, from a Lightroom catalog and from a Capture One catalog alike; what does not is a loss of
// the table that the run names for the copy.
TEST(VideoCopies, AVideosCopyArrivesWithItsOwnNameMarksAndTexts) {
  tests::TemporaryFolder folder;
  const auto lightroom = testing::buildLightroomVideoCatalog(folder.path() / "source");
  const auto titled = testing::buildLightroomVideoCatalog(folder.path() / "titled", std::string("Vagues courtes"));
  const auto open = [](const std::string& path) {
    auto reader = CatalogHelperFactory::getCatalogHelper(path, {});
    if (reader) reader->load(CatalogLoadingHint::standard);
    return reader;
  };
  const auto intoCaptureOne = [&](const std::string& source, const fs::path& out, CaptureOneLibraryVersion version,
                                  std::size_t perPart = 512) {
    CaptureOneCatalogCreatorOptions options("Out", version, out.string());
    options._mastersPerPart = perPart;
    auto outcome = convertIntoCaptureOne(CatalogHelperFactory::getCatalogHelper(source, {}), options);
    EXPECT_FALSE(outcome.error);
    return outcome;
  };
  const auto captureOneSource =
      intoCaptureOne(lightroom, folder.path() / "captureone-source", CaptureOneLibraryVersion::v23);
  ASSERT_TRUE(captureOneSource.catalogPath);
  const struct {
    const char* name;
    std::string path;
  } sources[] = {{"Lightroom", lightroom},
                 {"Lightroom, the copy titled apart from its name", titled},
                 {"Capture One", *captureOneSource.catalogPath}};
  const struct {
    const char* name;
    CatalogType kind;
    std::string generation;
    CaptureOneLibraryVersion version;
  } destinations[] = {
      {"Lightroom", CatalogType::lightroom(), "v12", {}},
      {"Capture One 20", CatalogType::captureOne(), "v20", CaptureOneLibraryVersion::v20},
      {"Capture One 23", CatalogType::captureOne(), "v23", CaptureOneLibraryVersion::v23},
  };
  int run = 0;
  for (const auto& source : sources)
    for (const auto& destination : destinations)
      for (const std::size_t perPart : {std::size_t(512), std::size_t(1)}) {
        SCOPED_TRACE(std::string(source.name) + " into " + destination.name + " by parts of " +
                     std::to_string(perPart));
        const auto out = folder.path() / ("out" + std::to_string(++run));
        std::optional<std::string> written;
        std::optional<CatalogCreatorResult> result;
        if (destination.kind == CatalogType::lightroom()) {
          LightroomCatalogCreatorOptions options("Out", LRLibraryVersion::v12, out.string());
          options._mastersPerPart = perPart;
          auto outcome = convertIntoLightroom(CatalogHelperFactory::getCatalogHelper(source.path, {}), options);
          EXPECT_FALSE(outcome.error);
          written = outcome.catalogPath;
          result = outcome.result;
        } else {
          auto outcome = intoCaptureOne(source.path, out, destination.version, perPart);
          written = outcome.catalogPath;
          result = outcome.result;
        }
        ASSERT_TRUE(written && result);
        auto expected = testing::rewrittenMatchKeys(catalogListing(open(source.path)), testing::fileNameMatchKey);
        // Capture One names a variant by its title: a copy titled apart from its name pairs by its title.
        if (destination.kind == CatalogType::captureOne()) {
          std::map<std::string, std::string> byTitle;
          for (const auto& row : expected.section("videos")->rows) {
            const auto* title = row.field("title");
            const auto bar = row.matchKey.find("|copy:");
            if (title && bar != std::string::npos && std::holds_alternative<std::string>(title->value))
              byTitle[row.matchKey] = row.matchKey.substr(0, bar) + "|copy:" + std::get<std::string>(title->value);
          }
          expected = testing::rewrittenMatchKeys(std::move(expected), [&](const std::string&, const std::string& key) {
            const auto found = byTitle.find(key);
            return found == byTitle.end() ? key : found->second;
          });
        }
        const auto actual = testing::rewrittenMatchKeys(catalogListing(open(*written)), testing::fileNameMatchKey);
        auto allowed =
            testing::capabilityLossesTheRunNames(destination.kind, destination.generation, *result,
                                                 testing::ownRecordingsOf(destination.kind))(expected, actual);
        // A copy without a title reads back titled by its name, which is how Capture One names a variant.
        allowed.push_back({"videos", "title", "Capture One names a variant by its title", "", true});
        std::vector<std::string> left;
        for (const auto& difference :
             testing::unexpectedDifferences(testing::listingDifferences(expected, actual), allowed))
          if (difference.section == "videos" && difference.row.find("|copy:") != std::string::npos)
            left.push_back(difference.text());
        EXPECT_EQ(left, std::vector<std::string>{});
      }
}

}  // namespace
}  // namespace tremoline::kit
