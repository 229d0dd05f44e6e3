// The Lightroom catalog that fills every field of the listing, written into a new Capture One
// catalog of each generation and read back with our Capture One reader: every difference the
// conversion may make is listed with its reason; any other fails.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/db/database.h"
#include "kit/adjustments/image_adjustment_stack.h"
#include "kit/captureone/captureone_catalog_helper.h"
#include "kit/captureone/creator/captureone_catalog_creator.h"
#include "kit/captureone/creator/captureone_catalog_template.h"
#include "kit/lightroom/lightroom_catalog_helper.h"
#include "kit/reader/catalog_listing.h"
#include "support/kit/captureone/captureone_catalog_invariants.h"
#include "support/kit/listing/same_content.h"
#include "support/kit/lrwriter/lightroom_full_catalog.h"
#include "support/kit/metadata/metadata_fixtures.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;
using testing::AllowedLoss;

std::shared_ptr<LightroomCatalogHelper> lightroomReader(const std::string& path) {
  auto reader = LightroomCatalogHelper::make(
      path, CatalogHelperConfiguration{
                CatalogHelperConfigurationOption(CatalogHelperConfigurationOption::Case::skipReadMetadataFromDisk)});
  reader->load(CatalogLoadingHint::standard);
  return reader;
}

std::shared_ptr<CaptureOneCatalogHelper> captureOneReader(const std::string& package) {
  auto reader = CaptureOneCatalogHelper::make(
      package, CatalogHelperConfiguration{
                   CatalogHelperConfigurationOption(CatalogHelperConfigurationOption::Case::skipReadMetadataFromDisk)});
  reader->load(CatalogLoadingHint::standard);
  return reader;
}

// What a new Capture One catalog written from the Lightroom fixture differs in, each with its reason.
std::vector<AllowedLoss> captureOneLosses() {
  const std::string photo = "\xE6\x9D\xB1\xE4\xBA\xAC \xE5\xA4\x9C.jpg";
  return {
      {"masters", "name", "Capture One names a master by its file"},
      {"masters", "path", "the new catalog names each master where it was found on this machine"},
      {"masters", "resolvedBy", "the new catalog's paths are found as recorded"},
      {"videos", "path", "the new catalog names the video where it was found or copied"},
      {"videos", "resolvedBy", "the new catalog's paths are found as recorded"},
      {"videos", "duration", "a Capture One catalog keeps no duration"},
      {"volumes", "", "the new catalog lies on this machine's volumes"},
      {"versions", "flag", "Capture One has no pick flag: the flags become keywords, the log says so"},
      {"versions", "keywords", "the flag keyword the writer adds", "Caf"},
      {"versions", "keywords", "the flag keyword the writer adds", photo + "|master"},
      {"versions", "name", "Capture One names a variant by its title", photo + "|master"},
      {"versions", "title", "Capture One names a variant by its title", photo + "|copy:"},
      {"versions", "captureDateOffset", "Capture One keeps the wall-clock time without its offset"},
      {"versions", "people", "faces are not written into Capture One catalogs"},
      {"versions", "whiteBalance.*",
       "Capture One keeps a white balance as multipliers, which need the camera's "
       "calibration or the trained models"},
      {"versions", "curves.rgb", "Capture One keeps curve points with three decimals"},
      {"versions", "blackAndWhite.mix", "the mix reads back in Capture One's six channels, all values kept"},
      // A variant shows its image's camera data: the copy gains what the master has.
      {"versions", "aperture", "a variant shows its image's camera data", photo + "|copy:"},
      {"versions", "camera", "a variant shows its image's camera data", photo + "|copy:"},
      {"versions", "lens", "a variant shows its image's camera data", photo + "|copy:"},
      {"versions", "shutter", "a variant shows its image's camera data", photo + "|copy:"},
      {"versions", "iso", "a variant shows its image's camera data", photo + "|copy:"},
      {"versions", "focalLength", "a variant shows its image's camera data", photo + "|copy:"},
      {"versions", "flash", "a variant shows its image's camera data", photo + "|copy:"},
      {"versions", "latitude", "a variant shows its image's camera data", photo + "|copy:"},
      {"versions", "longitude", "a variant shows its image's camera data", photo + "|copy:"},
      {"albums", "", "the reader of Capture One catalogs lists no smart collections", "smart:"},
      {"stacks", "", "the writer puts no stacks into Capture One catalogs"},
      {"faces", "", "faces are not written into Capture One catalogs"},
      {"timeline", "", "a Capture One catalog's timeline counts calendar days"},
      {"folders", "", "the writer's own folder of generated collections", "Tremoline", true},
      {"keywords", "person", "Capture One has no person keywords"},
      {"keywords", "synonyms", "the writer writes no synonyms"},
      {"keywords", "includeOnExport", "Capture One exports every keyword"},
      {"keywords", "referenced", "a Capture One keyword is listed as used"},
      {"keywords", "", "the writer's quality and flag keywords", "Conversion from", true},
      {"keywords", "", "the writer's quality and flag keywords", "Picked (in", true},
      {"keywords", "", "the writer's quality and flag keywords", "Rejected (in", true},
  };
}

class CaptureOneRoundTrip : public ::testing::TestWithParam<CaptureOneLibraryVersion> {};

TEST_P(CaptureOneRoundTrip, TheLightroomCatalogReadsBackWithItsContent) {
  tests::TemporaryFolder folder;
  const auto sourcePath = testing::buildFullLightroomCatalog(folder.path() / "source");
  CaptureOneCatalogCreatorOptions options("Converted", GetParam(), (folder.path() / "out").string());
  const auto outcome = convertIntoCaptureOne(lightroomReader(sourcePath), options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.catalogPath);
  const auto package = fs::path(*outcome.catalogPath).parent_path().string();
  EXPECT_EQ(outcome.result->csvData().value_or("").find("Failed task"), std::string::npos)
      << outcome.result->csvData().value_or("");
  // Sound, with the template's rows as they were and every new key above them.
  const auto empty = folder.path() / "empty.cocatalogdb";
  CaptureOneCatalogTemplate::build(*CaptureOneCatalogTemplate::files(GetParam()), empty);
  std::string broken;
  for (const auto& line : tremoline::testing::captureOneInvariantViolations(*outcome.catalogPath, empty))
    broken += line + "\n";
  EXPECT_EQ(broken, "");
  {
    core::db::Database db(*outcome.catalogPath);
    // Every image has its capture time, its file's own name and variants numbered 127 apart.
    EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM ZIMAGE WHERE ZEXP_DATE IS NULL"), 0);
    EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM ZVARIANT WHERE ZINDEX % 127 != 0"), 0);
    EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT max(ZINDEX) FROM ZVARIANT"), 254);
    EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM ZDOCUMENTCONTENT WHERE ZDOCUMENTUUID LIKE "
                                          "'00000000-0000-4000-8000-%'"),
              0);
  }
  testing::expectSameContent(lightroomReader(sourcePath), captureOneReader(package), captureOneLosses(),
                             testing::fileNameMatchKey);
  // The flags arrive as the writer's keywords.
  const auto listing =
      testing::rewrittenMatchKeys(catalogListing(captureOneReader(package)), testing::fileNameMatchKey);
  const auto* versions = listing.section("versions");
  ASSERT_TRUE(versions);
  for (const auto& row : versions->rows) {
    if (row.matchKey != "Caf\xC3\xA9.jpg|master" && row.matchKey != "Cafe\xCC\x81.jpg|master") continue;
    ASSERT_TRUE(row.field("keywords"));
    EXPECT_EQ(listingValueText(row.field("keywords")->value), "[Places|Harbour,\"Rejected (in Lightroom)\"]");
  }
}

// Hue, saturation and lightness of the colour ranges and the vignetting come back from the layer's
// texts: the corrections within the texts' precision, the vignetting in the reader's own scale
// (a quarter of its stops as percent), as a circular vignetting.
TEST(CaptureOneRoundTripDevelop, CorrectedColoursAndVignettingReadBack) {
  tests::TemporaryFolder folder;
  const auto sourcePath = testing::buildFullLightroomCatalog(folder.path() / "source");
  {
    core::db::Database db(sourcePath);
    db.execute(
        "UPDATE Adobe_imageDevelopSettings SET text = replace(text, 'Exposure2012 = 0.5,', 'Exposure2012 = 0.5,\n"
        "EnableColorAdjustments = true,\nHueAdjustmentMagenta = 8,\nHueAdjustmentRed = -30,\n"
        "SaturationAdjustmentBlue = -40,\nLuminanceAdjustmentGreen = 20,\nEnableEffects = true,\n"
        "PostCropVignetteAmount = -30,\nPostCropVignetteMidpoint = 40,') WHERE text LIKE '%Exposure2012 = 0.5,%'");
  }
  const auto source = lightroomReader(sourcePath);
  const auto original = source->version("W1");
  ASSERT_TRUE(original && original->adjustments() && original->adjustments()->developAdjustment());
  ASSERT_TRUE(original->adjustments()->developAdjustment()->hslChannelMixer.isEnabled);
  CaptureOneCatalogCreatorOptions options("Develop", CaptureOneLibraryVersion::v23, (folder.path() / "out").string());
  const auto outcome = convertIntoCaptureOne(source, options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.catalogPath);
  const auto reader = captureOneReader(fs::path(*outcome.catalogPath).parent_path().string());
  const auto version = reader->version("W1");
  ASSERT_TRUE(version && version->adjustments());
  const auto develop = version->adjustments()->developAdjustment();
  ASSERT_TRUE(develop);
  const auto& hsl = develop->hslChannelMixer;
  ASSERT_TRUE(hsl.isEnabled);
  ASSERT_TRUE(hsl.hueColorMix && hsl.saturationColorMix && hsl.lightnessColorMix);
  EXPECT_NEAR(hsl.hueColorMix->magentaValue, 8, 1e-9);
  // A hue beyond its range's extent is kept at the extent.
  EXPECT_NEAR(hsl.hueColorMix->redValue, -17.0718269348145, 1e-9);
  EXPECT_NEAR(hsl.saturationColorMix->blueValue, -40, 1e-9);
  EXPECT_NEAR(hsl.lightnessColorMix->greenValue, 20, 1e-9);
  EXPECT_EQ(hsl.saturationColorMix->redValue, 0);
  ASSERT_TRUE(develop->vignetting);
  EXPECT_TRUE(develop->vignetting->isEnabled);
  EXPECT_EQ(develop->vignetting->type, VignettingType::Circular);
  // -30 % is -3 stops, moved by the midpoint 40 % to -1.8 stops; read back as 25 % per stop.
  EXPECT_NEAR(*develop->vignetting->amount, -1.8 * 25, 1e-4);
  // The other versions keep the untouched corrections.
  const auto other = reader->version("W1-BW");
  ASSERT_TRUE(other && other->adjustments() && other->adjustments()->developAdjustment());
  EXPECT_FALSE(other->adjustments()->developAdjustment()->hslChannelMixer.isEnabled);
}

INSTANTIATE_TEST_SUITE_P(Generations, CaptureOneRoundTrip,
                         ::testing::Values(CaptureOneLibraryVersion::v20, CaptureOneLibraryVersion::v21,
                                           CaptureOneLibraryVersion::v23),
                         [](const auto& info) { return std::string(name(info.param)); });

}  // namespace
}  // namespace tremoline::kit

namespace tremoline::kit {
namespace {

// Copies go into the masters folder beside the catalog, with the catalog's position written into
// them when asked; the source files stay as they were.
TEST(CaptureOneCopies, CopiedMastersGetTheCatalogsPositionAndTheSourceStaysUntouched) {
  if (test::runProgram({"exiftool", "-ver"}).first != 0) GTEST_SKIP() << "exiftool is not installed";
  tests::TemporaryFolder folder;
  const auto sourcePath = testing::buildFullLightroomCatalog(folder.path() / "source");
  const auto tokyo = testing::fullCatalogTokyoPhoto(folder.path() / "source");
  const auto before = fs::last_write_time(tokyo);
  CaptureOneCatalogCreatorOptions options("Copied", CaptureOneLibraryVersion::v23, (folder.path() / "out").string());
  options._copyReferencedMasterFiles = true;
  options.writeExifGPSInMaster = ExifBurnOption::OnlyInCopiedMasters;
  const auto outcome = convertIntoCaptureOne(lightroomReader(sourcePath), options);
  ASSERT_FALSE(outcome.error);
  const auto copy = folder.path() / "out" / "Masters" / tokyo.filename();
  ASSERT_TRUE(fs::exists(copy)) << outcome.result->csvData().value_or("");
  const auto [status, output] = test::runProgram({"exiftool", "-n", "-GPSLatitude", "-s3", copy.string()});
  EXPECT_EQ(status, 0);
  EXPECT_NE(output.find("35.6595"), std::string::npos) << output;
  EXPECT_EQ(fs::last_write_time(tokyo), before);
  // The catalog names the copies, in the flat layout.
  const auto listing = catalogListing(captureOneReader(fs::path(*outcome.catalogPath).parent_path().string()));
  EXPECT_NE(listingText(listing).find(copy.string()), std::string::npos) << listingText(listing);
}

}  // namespace
}  // namespace tremoline::kit
