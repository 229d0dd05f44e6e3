// A black and white that holds no mix of its own (a Camera Raw sidecar's: the grey-mix amounts are
// not read) stays black and white in each destination that has a black and white of its own.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "kit/captureone/creator/captureone_catalog_creator.h"
#include "kit/conversion/conversion_run.h"
#include "kit/folders/finder_catalog_helper.h"
#include "kit/lightroom/creator/lightroom_catalog_creator.h"
#include "kit/luminar/creator/luminar_catalog_creator.h"
#include "kit/photos/creator/new_apple_photos_catalog_creator.h"
#include "kit/photos/creator/new_apple_photos_catalog_creator_options.h"
#include "kit/reader/catalog_helper_factory.h"
#include "kit/reader/catalog_listing.h"
#include "support/image_fixtures.h"
#include "support/kit/folder_fixture.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

// Lightroom's sidecar of a photo turned black and white without touching its mixer: the flag, a
// monochrome profile and the mixer's untouched channels.
const char* kGreySidecar =
    "   crs:ConvertToGrayscale=\"True\"\n   crs:CameraProfile=\"Adobe Standard B&amp;W\"\n"
    "   crs:GrayMixerRed=\"0\"\n   crs:GrayMixerOrange=\"0\"\n   crs:GrayMixerYellow=\"0\"\n"
    "   crs:GrayMixerGreen=\"0\"\n   crs:GrayMixerAqua=\"0\"\n   crs:GrayMixerBlue=\"0\"\n"
    "   crs:GrayMixerPurple=\"0\"\n   crs:GrayMixerMagenta=\"0\"\n";

// One row of the table the test walks: how to write the tree into one kind of catalog and where to
// read it back. A conversion reports its own error through EXPECT, which lets the function still
// return; an empty path is what makes the test stop before it opens anything.
struct Destination {
  // Serves twice: as the trace of a failure and as the name of the output folder beside the source
  // tree. It must therefore be a valid folder name, differ from the other rows' names and not be
  // "Photos", which is the tree itself.
  const char* name;
  // Converts the tree into `out`; the path a reader opens, none when the conversion failed.
  std::function<std::optional<std::string>(const std::shared_ptr<CatalogHelper>&, const fs::path&)> convert;
};

// Shared by both Luminar rows, which differ in the app version alone.
std::optional<std::string> luminar(LuminarAppVersion version, const std::shared_ptr<CatalogHelper>& reader,
                                   const fs::path& out) {
  LuminarCatalogCreatorOptions options("Converted", out.string());
  options.appVersion = version;
  const auto outcome = convertIntoLuminar(reader, options);
  EXPECT_FALSE(outcome.error);
  return outcome.catalogPath;
}

// Writes three photos with sidecars, converts the tree into each destination in turn, opens the
// result with the reader the factory picks for it and compares the mix listed for each photo.
TEST(BlackAndWhite, OneWithoutAMixOfItsOwnArrivesBlackAndWhite) {
  tests::TemporaryFolder folder;
  const fs::path tree = folder.path() / "Photos";
  for (const char* name : {"grey", "exposed", "colour"})
    tremoline::testing::writeBytes(tree / (std::string(name) + ".jpg"),
                                   tremoline::testing::datedJpeg("2021:03:07 10:00:00", std::nullopt));
  // Each sidecar takes the stem of its photo: grey.xmp stands beside grey.jpg.
  tremoline::testing::writeText(tree / "grey.xmp", tremoline::testing::cameraRawSidecar(kGreySidecar));
  // The same black and white with an exposure beside it, so that the flag is also tried together
  // with another adjustment.
  tremoline::testing::writeText(
      tree / "exposed.xmp",
      tremoline::testing::cameraRawSidecar(std::string(kGreySidecar) + "   crs:Exposure2012=\"+0.50\"\n"));
  // The counterpart in colour: it carries an adjustment too but the flag is False, so a
  // destination that turned every adjusted photo grey would fail here.
  tremoline::testing::writeText(
      tree / "colour.xmp",
      tremoline::testing::cameraRawSidecar("   crs:ConvertToGrayscale=\"False\"\n   crs:Exposure2012=\"+0.50\"\n"));

  const Destination destinations[] = {
      {"Capture One 23",
       [](const std::shared_ptr<CatalogHelper>& reader, const fs::path& out) -> std::optional<std::string> {
         CaptureOneCatalogCreatorOptions options("Converted", CaptureOneLibraryVersion::v23, out.string());
         const auto outcome = convertIntoCaptureOne(reader, options);
         EXPECT_FALSE(outcome.error);
         // The two returns have different types, which is why this lambda spells out its return
         // type.
         if (!outcome.catalogPath) return std::nullopt;
         // The outcome's path lies inside the catalog's folder; the reader is given the folder.
         return fs::path(*outcome.catalogPath).parent_path().string();
       }},
      {"Lightroom Classic 12",
       [](const std::shared_ptr<CatalogHelper>& reader, const fs::path& out) {
         LightroomCatalogCreatorOptions options("Converted", LRLibraryVersion::v12, out.string());
         const auto outcome = convertIntoLightroom(reader, options);
         EXPECT_FALSE(outcome.error);
         return outcome.catalogPath;
       }},
      {"Apple Photos",
       [](const std::shared_ptr<CatalogHelper>& reader, const fs::path& out) -> std::optional<std::string> {
         NewApplePhotosCatalogCreatorOptions options("Converted", out.string());
         // The creator is made from a pointer to the base options. They live in this lambda until
         // the run is over.
         auto creator = NewApplePhotosCatalogCreator::make(&static_cast<const CatalogCreatorOptions&>(options));
         const auto outcome = runConversion(reader, creator);
         EXPECT_FALSE(outcome.error);
         // The path comes from the creator here, not from the outcome as in the other rows.
         return creator->bundleURL();
       }},
      {"Luminar 4", [](const std::shared_ptr<CatalogHelper>& reader,
                       const fs::path& out) { return luminar(LuminarAppVersion::luminar4, reader, out); }},
      {"Luminar AI", [](const std::shared_ptr<CatalogHelper>& reader,
                        const fs::path& out) { return luminar(LuminarAppVersion::luminarAI, reader, out); }},
  };
  // The mix as the listing gives it, by photo; "(none)" for a photo in colour.
  const std::map<std::string, std::string> expected{
      {"grey.jpg", "\"untouched channels\""}, {"exposed.jpg", "\"untouched channels\""}, {"colour.jpg", "(none)"}};
  for (const auto& destination : destinations) {
    SCOPED_TRACE(destination.name);
    const auto written =
        destination.convert(FinderCatalogHelper::make(tree.string(), {}), folder.path() / destination.name);
    // Ends the whole test, not just this destination: the rows after it are then not tried.
    ASSERT_TRUE(written);
    const auto reader = CatalogHelperFactory::getCatalogHelper(*written, {});
    ASSERT_TRUE(reader);
    reader->load(CatalogLoadingHint::standard);
    // Only the versions are asked for, as the mix is a field of theirs.
    const auto listing = catalogListing(reader, {"versions"});
    const auto* versions = listing.section("versions");
    ASSERT_TRUE(versions);
    std::map<std::string, std::string> mixes;
    for (const auto& row : versions->rows) {
      const auto* mix = row.field("blackAndWhite.mix");
      // Folders differ between destinations, so the photo is known by its file name alone:
      // "/Trip/grey.jpg|master" is cut at the bar and gives "grey.jpg". A key without a bar is
      // taken whole. Rows of one file name share an entry, and the last one stays.
      mixes[fs::path(row.matchKey.substr(0, row.matchKey.find('|'))).filename().string()] =
          mix ? listingValueText(mix->value) : "(none)";
    }
    // Comparing the whole map also catches a photo that is missing or one too many.
    EXPECT_EQ(mixes, expected);
  }
}

}  // namespace
}  // namespace tremoline::kit
