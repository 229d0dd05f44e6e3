// The Lightroom catalog that fills every field of the listing, written into a new Capture One
// catalog of each generation and read back with our Capture One reader: every difference the
// conversion may make is listed with its reason; any other fails.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "core/db/database.h"
#include "kit/adjustments/image_adjustment_stack.h"
#include "kit/captureone/captureone_catalog_helper.h"
#include "kit/captureone/creator/captureone_catalog_creator.h"
#include "kit/captureone/creator/captureone_catalog_template.h"
#include "kit/conversion/destination_capabilities.h"
#include "kit/lightroom/lightroom_catalog_helper.h"
#include "kit/reader/catalog_helper_factory.h"
#include "kit/reader/catalog_listing.h"
#include "platform/resources/string_table.h"
#include "support/kit/aperture/aperture_fixture.h"
#include "support/kit/captured_kit_log.h"
#include "support/kit/captureone/captureone_catalog_invariants.h"
#include "support/kit/captureone/captureone_fixture.h"
#include "support/kit/engine/registering_by_part.h"
#include "support/kit/lightroom/lightroom_full_catalog.h"
#include "support/kit/listing/capability_losses.h"
#include "support/kit/listing/listing_losses.h"
#include "support/kit/listing/same_content.h"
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

// What a new Capture One catalog written from the Lightroom fixture differs in, each with its reason;
// what Capture One cannot hold at all comes from its row of the capability table, where the run names it.
std::vector<AllowedLoss> captureOneOwnLosses() {
  const std::string photo = "\xE6\x9D\xB1\xE4\xBA\xAC \xE5\xA4\x9C.jpg";
  return {
      {"masters", "path", "the new catalog names each master where it was found on this machine"},
      {"masters", "resolvedBy", "the new catalog's paths are found as recorded"},
      {"videos", "path", "the new catalog names the video where it was found or copied"},
      {"videos", "resolvedBy", "the new catalog's paths are found as recorded"},
      {"volumes", "", "the new catalog lies on this machine's volumes"},
      {"versions", "keywords", "the flag keyword the writer adds", "Caf"},
      {"versions", "keywords", "the flag keyword the writer adds", photo + "|master"},
      {"versions", "keywords", "the quality keyword the writer adds to a version whose edits do not all come across",
       photo + "|copy:"},
      {"versions", "name", "Capture One names a variant by its title", photo + "|master"},
      {"versions", "title", "Capture One names a variant by its title", photo + "|copy:"},
      {"videos", "title", "Capture One names a variant by its title", "clip.mov|copy:"},
      {"versions", "whiteBalance.*",
       "Capture One keeps a white balance as multipliers, which need the camera's "
       "calibration or the trained models"},
      {"versions", "curves.rgb", "Capture One keeps curve points with three decimals"},
      {"versions", "keywords", "the quality keyword the writer adds to a version whose edits do not all come across",
       "Ribeira.jpg|master"},
      {"versions", "details.noiseReduction", "Capture One's luminance noise reduction reads back as the radius",
       "Ribeira.jpg|master"},
      {"versions", "details.noiseReductionRadius", "Capture One's luminance noise reduction reads back as the radius",
       "Ribeira.jpg|master"},
      {"versions", "details.noiseReductionDetail", "Capture One's own default detail (50) reads back as none",
       "Ribeira.jpg|master"},
      {"versions", "hsl.*", "a mix read from Capture One names Capture One's model; its values arrive",
       "Ribeira.jpg|master"},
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
      {"albums", "", "the writer's smart albums of its own keywords", "smart:Tremoline/", true},
      // The JPEG kept with the raw file as one photo is an image of its own, stacked with it.
      {"versions", "", "the JPEG of the RAW+JPEG pair is an image of its own in Capture One", "IMG_0010.JPG|", true},
      {"stacks", "",
       "a Capture One stack lies in one folder, the fixture's spans two (and the oldest generation keeps none)"},
      {"folders", "", "the writer's own folder of generated collections", "Tremoline", true},
      {"keywords", "synonyms", "the writer writes no synonyms"},
      {"keywords", "includeOnExport", "Capture One exports every keyword"},
      {"keywords", "", "the writer's quality and flag keywords", "Conversion from", true},
      {"keywords", "", "the writer's quality and flag keywords", "Picked (in", true},
      {"keywords", "", "the writer's quality and flag keywords", "Rejected (in", true},
      {"keywords", "", "the writer's keyword of the people (the source has none of its own)", "Faces (from", true},
      {"keywords", "", "the writer's keyword of the versions developed with a preset", "With a preset (in", true},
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
    // Every dated image has its capture time (the undated scan none), its file's own name and
    // variants numbered 127 apart.
    EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM ZIMAGE WHERE ZEXP_DATE IS NULL"), 1);
    EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM ZVARIANT WHERE ZINDEX % 127 != 0"), 0);
    EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT max(ZINDEX) FROM ZVARIANT"), 254);
    EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM ZDOCUMENTCONTENT WHERE ZDOCUMENTUUID LIKE "
                                          "'00000000-0000-4000-8000-%'"),
              0);
  }
  testing::expectSameContent(
      lightroomReader(sourcePath), captureOneReader(package), captureOneOwnLosses(), testing::fileNameMatchKey,
      testing::capabilityLossesTheRunNames(CatalogType::captureOne(), std::string(name(GetParam())), *outcome.result,
                                           testing::ownRecordingsOf(CatalogType::captureOne())));
  // The flags arrive as the writer's keywords; the keyword's parent with it, as Capture One applies it.
  const auto listing =
      testing::rewrittenMatchKeys(catalogListing(captureOneReader(package)), testing::fileNameMatchKey);
  const auto* versions = listing.section("versions");
  ASSERT_TRUE(versions);
  for (const auto& row : versions->rows) {
    if (row.matchKey != "Caf\xC3\xA9.jpg|master" && row.matchKey != "Cafe\xCC\x81.jpg|master") continue;
    ASSERT_TRUE(row.field("keywords"));
    // Capture One spells a comma of a keyword's name as "-".
    EXPECT_EQ(listingValueText(row.field("keywords")->value),
              "[Places,\"Places|Baixa- Chiado\",Places|Harbour,\"Rejected (in Lightroom)\"]");
  }
}

// The collection phase logs each collection it writes in the writer's words.
TEST(CaptureOneWriterLogTexts, TheCollectionPhaseLogsEachCollection) {
  tests::TemporaryFolder folder;
  const auto sourcePath = testing::buildFullLightroomCatalog(folder.path() / "source");
  CaptureOneCatalogCreatorOptions options("Converted", CaptureOneLibraryVersion::v23, (folder.path() / "out").string());
  ::tremoline::testing::CapturedKitLog log;
  const auto outcome = convertIntoCaptureOne(lightroomReader(sourcePath), options);
  ASSERT_FALSE(outcome.error);
  for (const char* text : {"Processing album :(", ") content :  ", "Processing special collection :("})
    EXPECT_TRUE(log.has(platform::LogLevel::info, text)) << text << "\n" << log.all();
}

// Hue, saturation and lightness of the colour ranges and the vignetting come back from the layer's
// texts: the corrections within the texts' precision, the vignetting's amount as it was, as a
// circular vignetting.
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
  // The amount comes back as it went in; the midpoint has no place in Capture One.
  EXPECT_NEAR(*develop->vignetting->amount, -30, 1e-5);
  // The other versions keep the untouched corrections.
  const auto other = reader->version("W1-BW");
  ASSERT_TRUE(other && other->adjustments() && other->adjustments()->developAdjustment());
  EXPECT_FALSE(other->adjustments()->developAdjustment()->hslChannelMixer.isEnabled);
}

// A Lightroom crop lands on the same pixels of the master in Capture One (within half a pixel),
// straightened or not, on a photo turned by a quarter.
TEST(CaptureOneRoundTripDevelop, CropsLandOnTheSamePixels) {
  tests::TemporaryFolder folder;
  const auto sourcePath = testing::buildFullLightroomCatalog(folder.path() / "source");
  {
    core::db::Database db(sourcePath);
    db.execute(
        "UPDATE Adobe_imageDevelopSettings SET text = replace(text, 'CropLeft = 0.05,\nCropTop = 0.1,\nCropRight = "
        "0.9,\nCropBottom = 0.85', 'CropLeft = 0.1,\nCropTop = 0.2,\nCropRight = 0.7,\nCropBottom = 0.9')");
    db.execute(
        "UPDATE Adobe_imageDevelopSettings SET text = replace(text, 'ConvertToGrayscale = true', "
        "'ConvertToGrayscale = true,\nHasCrop = true,\nCropLeft = 0.25,\nCropTop = 0.125,\nCropRight = "
        "0.75,\nCropBottom = 0.625')");
  }
  const auto source = lightroomReader(sourcePath);
  CaptureOneCatalogCreatorOptions options("Crops", CaptureOneLibraryVersion::v23, (folder.path() / "out").string());
  const auto outcome = convertIntoCaptureOne(source, options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.catalogPath);
  const auto reader = captureOneReader(fs::path(*outcome.catalogPath).parent_path().string());
  // A run's reader lets go of what was written: the source is read again.
  const auto again = lightroomReader(sourcePath);
  for (const char* uuid : {"W1", "W1-BW"}) {
    SCOPED_TRACE(uuid);
    const auto original = again->version(uuid);
    ASSERT_TRUE(original && original->adjustments() && original->adjustments()->cropAdjustment());
    const auto expected = *original->adjustments()->cropAdjustment();
    ASSERT_TRUE(expected.isEnabled && !expected.isSyntheticFromRotation);
    const auto version = reader->version(uuid);
    ASSERT_TRUE(version && version->adjustments() && version->adjustments()->cropAdjustment());
    const auto crop = *version->adjustments()->cropAdjustment();
    EXPECT_TRUE(crop.isEnabled);
    EXPECT_NEAR(crop.origin.x, expected.origin.x, 0.5);
    EXPECT_NEAR(crop.origin.y, expected.origin.y, 0.5);
    EXPECT_NEAR(crop.newSize.width, expected.newSize.width, 0.5);
    EXPECT_NEAR(crop.newSize.height, expected.newSize.height, 0.5);
    const auto straighten = version->adjustments()->straightenAdjustment();
    const auto expectedStraighten = original->adjustments()->straightenAdjustment();
    EXPECT_EQ(straighten.has_value(), expectedStraighten.has_value());
    if (straighten && expectedStraighten) {
      EXPECT_NEAR(straighten->rotation, expectedStraighten->rotation, 1e-9);
    }
  }
}

// A Lightroom JPEG's edits as Capture One holds them: dehaze and luminance noise reduction arrive;
// vibrance, texture and the relative white balance (which needs the trained models) do not, and
// the run names them for that version, which alone gets the lossy mark.
TEST(CaptureOneRoundTripDevelop, WhatCaptureOneCannotHoldIsNamedForItsVersion) {
  tests::TemporaryFolder folder;
  const auto sourcePath = testing::buildFullLightroomCatalog(folder.path() / "source");
  {
    core::db::Database db(sourcePath);
    db.execute(
        "UPDATE Adobe_imageDevelopSettings SET text = replace(text, 'Temperature = 5600,\nTint = 10,', "
        "'IncrementalTemperature = 41,\nIncrementalTint = 10,\nVibrance = 20,\nDehaze = 15,\nTexture = 10,\n"
        "LuminanceSmoothing = 30,\nLuminanceNoiseReductionDetail = 60,')");
  }
  const auto source = lightroomReader(sourcePath);
  CaptureOneCatalogCreatorOptions options("Develop", CaptureOneLibraryVersion::v23, (folder.path() / "out").string());
  const auto outcome = convertIntoCaptureOne(source, options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.catalogPath && outcome.result);
  const auto reader = captureOneReader(fs::path(*outcome.catalogPath).parent_path().string());
  const auto version = reader->version("W1");
  ASSERT_TRUE(version && version->adjustments() && version->adjustments()->developAdjustment());
  const auto develop = *version->adjustments()->developAdjustment();
  ASSERT_TRUE(develop.effects.dehaze);
  EXPECT_NEAR(*develop.effects.dehaze, 15, 1e-6);
  ASSERT_TRUE(develop.details.noiseReductionRadius && develop.details.noiseReductionDetail);
  EXPECT_NEAR(*develop.details.noiseReductionRadius, 30, 1e-6);
  EXPECT_NEAR(*develop.details.noiseReductionDetail, 60, 1e-6);
  EXPECT_FALSE(develop.effects.texture.value_or(0) != 0);

  const auto* loss =
      DestinationCapabilities::of(CatalogType::captureOne(), "v23")->loss(DestinationFeature::developSettings);
  ASSERT_TRUE(loss);
  auto named = testing::namesReportedLost(*outcome.result, *loss);
  // Ribeira.jpg is the fixture's own edit with sliders Capture One lacks; the black-and-white copy's
  // mix has an orange Capture One's six channels lack.
  EXPECT_EQ(named, (std::vector<std::string>{
                       "Ribeira.jpg: vibrance 25, white balance 41/10, texture 20, colour noise reduction",
                       "\xE6\x9D\xB1\xE4\xBA\xAC \xE5\xA4\x9C.jpg: vibrance 20, white balance 41/10, texture 10",
                       "\xE6\x9D\xB1\xE4\xBA\xAC \xE5\xA4\x9C.jpg (Black and white): the orange and purple of the "
                       "black-and-white mix"}));

  // The quality keyword: lossy on the version that lost something, none on the photos without edits.
  const auto keywordsOf = [&](const std::string& uuid) {
    std::set<std::string> names;
    const auto read = reader->version(uuid);
    if (read)
      for (const auto& keyword : reader->keywords(read.get()).value_or(std::vector<CatalogKeyword>{}))
        names.insert(keyword.name.value_or(""));
    return names;
  };
  const std::string lossy = platform::localized("CatalogCreator.Keywords.LossyQualityKeyword");
  const std::string approximate = platform::localized("CatalogCreator.Keywords.ApproximateQualityKeyword");
  EXPECT_TRUE(keywordsOf("W1").count(lossy));
  for (const char* plain : {"M2", "W3"}) {
    EXPECT_FALSE(keywordsOf(plain).count(lossy)) << plain;
    EXPECT_FALSE(keywordsOf(plain).count(approximate)) << plain;
  }
}

// Capture One keeps one position per image, its master's: a virtual copy placed elsewhere shows its
// image's position, and the run names that copy alone, whether the catalog's harvested columns or
// only the copy's stored XMP packet place it.
TEST(CaptureOneRoundTripPositions, AVersionPlacedAwayFromItsImageIsNamed) {
  for (const bool inPacket : {false, true}) {
    SCOPED_TRACE(inPacket ? "placed in the packet" : "placed in the harvested columns");
    tests::TemporaryFolder folder;
    const auto sourcePath = testing::buildFullLightroomCatalog(folder.path() / "source");
    {
      core::db::Database db(sourcePath);
      const std::string copy = "(SELECT id_local FROM Adobe_images WHERE id_global = 'W1-BW')";
      if (inPacket) {
        const std::string xmp =
            "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Adobe XMP Core 7.0-c000\"><rdf:RDF "
            "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
            "xmlns:exif=\"http://ns.adobe.com/exif/1.0/\" exif:GPSLatitude=\"35,42.6N\" "
            "exif:GPSLongitude=\"139,47.802E\"/></rdf:RDF></x:xmpmeta>";
        db.execute("DELETE FROM Adobe_AdditionalMetadata WHERE image = " + copy);
        db.execute("INSERT INTO Adobe_AdditionalMetadata (id_global, image, isRawFile, xmp) VALUES ('AM-BW', " + copy +
                       ", 0, ?)",
                   {core::db::Blob(xmp.begin(), xmp.end())});
      } else {
        db.execute("UPDATE AgHarvestedExifMetadata SET gpsLatitude = 35.71, gpsLongitude = 139.7967 WHERE image = " +
                   copy);
      }
    }
    for (const auto generation : {CaptureOneLibraryVersion::v20, CaptureOneLibraryVersion::v23}) {
      SCOPED_TRACE(std::string(name(generation)));
      CaptureOneCatalogCreatorOptions options("Places", generation,
                                              (folder.path() / std::string(name(generation))).string());
      const auto outcome = convertIntoCaptureOne(lightroomReader(sourcePath), options);
      ASSERT_FALSE(outcome.error);
      ASSERT_TRUE(outcome.catalogPath && outcome.result);
      const auto* loss = DestinationCapabilities::of(CatalogType::captureOne(), std::string(name(generation)))
                             ->loss(DestinationFeature::positions);
      ASSERT_TRUE(loss);
      auto named = testing::namesReportedLost(*outcome.result, *loss);
      EXPECT_EQ(named, std::vector<std::string>{
                           "\xE6\x9D\xB1\xE4\xBA\xAC \xE5\xA4\x9C.jpg (Black and white): its image's position"});
    }
  }
}

// Written one or two masters a part, the reader letting go of each part once written and making the
// next on another thread while it is written, a catalog reads back with the whole content, as
// written in one part, and the report lists the same losses: nothing is read of a photo after its
// part, a pair's file held for two parts is there for both, and neither reader's making of the next
// part disturbs the part being written. The Capture One source is the Lightroom one written whole.
TEST(CaptureOneRoundTripParts, SmallPartsReadBackAsOnePart) {
  tests::TemporaryFolder folder;
  const auto lightroomPath = testing::buildFullLightroomCatalog(folder.path() / "source");
  const auto convert = [&](const std::shared_ptr<CatalogHelper>& reader, const std::string& folderName,
                           std::size_t mastersPerPart) {
    CaptureOneCatalogCreatorOptions options("Converted", CaptureOneLibraryVersion::v23,
                                            (folder.path() / folderName).string());
    options._mastersPerPart = mastersPerPart;
    return convertIntoCaptureOne(reader, options);
  };
  const auto package = [](const CaptureOneConversionOutcome& outcome) {
    return fs::path(*outcome.catalogPath).parent_path().string();
  };
  const auto written = convert(lightroomReader(lightroomPath), "captureone-source", 100000);
  ASSERT_TRUE(written.catalogPath);
  const auto captureOnePath = package(written);
  // The catalogs differ in their own identifier and folder alone.
  const auto listed = [&](const CaptureOneConversionOutcome& outcome, const std::string& folderName) {
    const auto text = listingText(
        testing::rewrittenMatchKeys(catalogListing(captureOneReader(package(outcome))), testing::fileNameMatchKey));
    static const std::regex uuid("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\|");
    return std::regex_replace(std::regex_replace(text, uuid, "CATALOG|"), std::regex("/" + folderName + "/"), "/out/");
  };
  struct Source {
    const char* name;
    std::function<std::shared_ptr<CatalogHelper>()> reader;
  };
  const std::vector<Source> sources = {
      {"lightroom", [&] { return lightroomReader(lightroomPath); }},
      {"captureone", [&] { return captureOneReader(captureOnePath); }},
  };
  for (const auto& source : sources) {
    SCOPED_TRACE(source.name);
    const std::string wholeName = std::string(source.name) + "-whole";
    const auto whole = convert(source.reader(), wholeName, 100000);
    ASSERT_FALSE(whole.error);
    ASSERT_TRUE(whole.catalogPath && whole.result);
    const auto wholeListing = listed(whole, wholeName);
    for (const std::size_t perPart : {1, 2}) {
      SCOPED_TRACE(perPart);
      const std::string partsName = std::string(source.name) + "-parts" + std::to_string(perPart);
      const auto parts = convert(source.reader(), partsName, perPart);
      ASSERT_FALSE(parts.error);
      ASSERT_TRUE(parts.catalogPath && parts.result);
      if (source.name == std::string("lightroom"))
        testing::expectSameContent(
            lightroomReader(lightroomPath), captureOneReader(package(parts)), captureOneOwnLosses(),
            testing::fileNameMatchKey,
            testing::capabilityLossesTheRunNames(CatalogType::captureOne(), "v23", *parts.result,
                                                 testing::ownRecordingsOf(CatalogType::captureOne())));
      EXPECT_EQ(listed(parts, partsName), wholeListing);
      // The report's losses and edits, each line as added: the loss list and the model lines are
      // made on several threads and for each set of members once.
      std::size_t reported = 0;
      for (const auto category :
           {CatalogCreatorIssueCategory::catalogContent, CatalogCreatorIssueCategory::catalogEdits}) {
        const auto lines = parts.result->issueTexts(category, false);
        reported += lines.size();
        EXPECT_EQ(lines, whole.result->issueTexts(category, false));
      }
      EXPECT_GT(reported, 0u);
    }
  }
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

namespace tremoline::kit {
namespace {

// What a Capture One catalog written again into a new one differs in, each with its reason.
std::vector<AllowedLoss> captureOneAgainLosses() {
  return {
      {"masters", "path", "the catalog's own files are copied beside the new catalog", "IMG_0001"},
      {"masters", "resolvedPath", "the catalog's own files are copied beside the new catalog", "IMG_0001"},
      {"masters", "reference", "the new catalog refers to the copies of the catalog's own files", "IMG_0001"},
      {"masters", "resolvedBy", "the new catalog's paths are found as recorded"},
      {"videos", "path", "the catalog's own files are copied beside the new catalog"},
      {"videos", "resolvedBy", "the new catalog's paths are found as recorded"},
      {"versions", "whiteBalance.xyz",
       "a raw file's as-shot white is read from the file, which is not at hand: the generic one is written",
       "IMG_0002.CR3"},
      {"versions", "local.*", "the writer writes no adjustment layer", "IMG_0001.JPG|copy:Tour Eiffel (crop)"},
      {"albums", "", "the writer gives a project's own photos an album of their own", "album:Portfolio/Portfolio (",
       true},
      {"albums", "", "the writer's smart albums of its own keywords", "smart:Tremoline/", true},
      {"folders", "", "the writer's own folder of generated collections", "Tremoline", true},
      {"keywords", "", "the writer's keywords", "Conversion from", true},
      {"keywords", "", "the writer's keywords", "Faces (from", true},
      {"keywords", "", "the writer's keywords", "Picked (in", true},
      {"keywords", "", "the writer's keywords", "Rejected (in", true},
      {"keywords", "", "the writer's keywords", "With a preset (in", true},
      {"volumes", "masters", "the catalog's own files now lie on the volume of the copies"},
      {"volumes", "", "a drive none of whose files the catalog lists as masters (a Windows drive letter)", "D"},
  };
}

// What an Aperture library written into a new Capture One catalog differs in, each with its reason.
std::vector<AllowedLoss> captureOneFromApertureLosses() {
  return {
      {"masters", "path", "the library's own files are copied beside the new catalog", "IMG_"},
      {"masters", "resolvedPath", "the library's own files are copied beside the new catalog", "IMG_"},
      {"masters", "reference", "the new catalog refers to the copies of the library's own files", "IMG_"},
      {"masters", "resolvedBy", "the new catalog's paths are found as recorded"},
      {"videos", "path", "the library's own files are copied beside the new catalog"},
      {"videos", "resolvedBy", "the new catalog's paths are found as recorded"},
      {"videos", "name", "Capture One names a video by its file and keeps the name as its title"},
      {"videos", "title", "Capture One names a video by its file and keeps the name as its title"},
      {"versions", "keywords", "the writer's flag, quality and people keywords"},
      {"versions", "whiteBalance.*",
       "every variant has a white balance in Capture One: as shot where Aperture gives none", "", true},
      {"versions", "name", "Capture One names a variant by its title"},
      {"versions", "title", "Capture One names a variant by its title"},
      {"versions", "", "Capture One names a variant by its title", "IMG_0001.JPG|copy:"},
      {"albums", "", "top-level albums go into the writer's \"All Albums\" folder", "album:Beste Bilder"},
      {"albums", "", "top-level albums go into the writer's \"All Albums\" folder", "album:Tokyo bei Nacht"},
      {"albums", "", "top-level albums go into the writer's \"All Albums\" folder", "album:All Albums/", true},
      {"albums", "", "the writer gives a project's own photos an album of their own", "album:All Projects/", true},
      {"albums", "", "the writer's smart albums of its own keywords", "smart:Tremoline/", true},
      {"folders", "", "top-level projects go into the writer's \"All Projects\" folder"},
      {"folders", "", "the writer's folders for the top-level projects and albums", "All ", true},
      {"folders", "", "the writer's own folder of generated collections", "Tremoline", true},
      {"keywords", "", "the writer's keywords", "Conversion from", true},
      {"keywords", "", "the writer's keywords, the people below its own", "Faces (from", true},
      {"keywords", "", "the writer's keywords", "Picked (in", true},
      {"keywords", "", "the writer's keywords", "Rejected (in", true},
      {"keywords", "", "the writer's keywords", "With a preset (in", true},
      {"volumes", "online", "Aperture records whether the disk was mounted when it last looked"},
      {"volumes", "", "the new catalog lists the disk of its own folder", "", true},
  };
}

// A Capture One catalog written again into a new one: what our reader lists of it comes back, the
// levels of a layer (which read back as not enabled, yet are live), its vignetting, the white
// balance of its layers and a smart album's rule included.
TEST(CaptureOneRoundTripDevelop, ACaptureOneCatalogKeepsItsLevelsAndVignetting) {
  tests::TemporaryFolder folder;
  const auto package = tremoline::testing::writeGoldenCaptureOneCatalog(folder.path() / "source", 1600);
  {
    core::db::Database db((package / "Golden.cocatalogdb").string());
    db.execute(
        "UPDATE ZVARIANTLAYER SET ZLEVELSSHADOW = '0.050000;0.000000;0.100000;0.020000', "
        "ZLEVELSHIGHLIGHT = '0.950000;1.000000;0.800000;0.900000', "
        "ZLEVELSTARGETSHADOW = '0.000000;0.100000;0.000000;0.050000', "
        "ZLEVELSTARGETHIGHLIGHT = '1.000000;0.900000;1.000000;0.950000', "
        "ZMIDTONE = '0.100000;0.000000;-0.200000;0.300000', ZLENSVIGNETTING = '-1.200000|0|1|0' "
        "WHERE Z_ENT = 20 AND ZVARIANT = (SELECT Z_PK FROM ZVARIANT WHERE ZVARIANTUUID = ?)",
        {std::string("A1B2C3D4-0001-4000-8000-000000000001")});
    // A smart album of Capture One's own, in a group: its rule is written again as it is.
    db.execute(
        "INSERT INTO ZCOLLECTION (Z_ENT, Z_PK, ZNAME, ZPARENT, ZCOLLECTIONINDEX, ZSMARTCRITERIA) SELECT 5, "
        "max(Z_PK) + 1, 'Five stars', (SELECT Z_PK FROM ZCOLLECTION WHERE ZNAME = 'Trips'), 40, ? FROM ZCOLLECTION",
        {std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><MatchOperator Kind=\"AND\"><Condition "
                     "Enabled=\"YES\"><Key>IB_S_CONTENT_RATING</Key><Operator>0</Operator><Criterion>5</Criterion>"
                     "</Condition></MatchOperator>")});
  }
  const auto source = captureOneReader(package.string());
  CaptureOneCatalogCreatorOptions options("Again", CaptureOneLibraryVersion::v23, (folder.path() / "out").string());
  const auto outcome = convertIntoCaptureOne(source, options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.catalogPath);
  const auto written = captureOneReader(fs::path(*outcome.catalogPath).parent_path().string());

  // The run's reader let go of what it wrote: the source is read again.
  const auto reread = captureOneReader(package.string());
  const auto before = reread->version("A1B2C3D4-0001-4000-8000-000000000001");
  const auto after = written->version("A1B2C3D4-0001-4000-8000-000000000001");
  ASSERT_TRUE(before && after && before->adjustments() && after->adjustments());
  const auto levelsBefore = before->adjustments()->developAdjustment()->levels;
  const auto levelsAfter = after->adjustments()->developAdjustment()->levels;
  ASSERT_TRUE(levelsBefore && levelsAfter);
  EXPECT_EQ(levelsAfter->description(), levelsBefore->description());
  const auto vignetting = after->adjustments()->developAdjustment()->vignetting;
  ASSERT_TRUE(vignetting && vignetting->amount);
  EXPECT_NEAR(*vignetting->amount, -30, 1e-5);

  // The raw file of a camera Capture One's data knows is processed with its calibration, the JPEG
  // with the generic one.
  {
    core::db::Database db(*outcome.catalogPath);
    const auto recipe = [&](const std::string& variant) {
      const auto row = db.fetchOne(
          "SELECT v.ZPRODUCTID, l.ZFILMCURVE, l.ZICCPROFILE FROM ZVARIANT v JOIN ZVARIANTLAYER l ON l.Z_PK = "
          "v.ZDEFAULTLAYER WHERE v.ZVARIANTUUID = ?",
          {variant});
      return row ? row->get<std::string>("ZPRODUCTID").value_or("") + " " +
                       row->get<std::string>("ZFILMCURVE").value_or("") + " " +
                       row->get<std::string>("ZICCPROFILE").value_or("")
                 : std::string("(none)");
    };
    EXPECT_EQ(recipe("B1B2C3D4-0002-4000-8000-000000000001"), "CanonEOSR5 CanonEOSR5-Auto.fcrv CanonEOSR5-Generic.icm");
    EXPECT_EQ(recipe("A1B2C3D4-0001-4000-8000-000000000001"),
              "FileSystemJpeg FileSystemJpeg-Auto.fcrv FileSystemJpeg-neutral.icm");
  }

  testing::expectSameContent(reread, written, captureOneAgainLosses(), testing::fileNameMatchKey);
}

}  // namespace
}  // namespace tremoline::kit

namespace tremoline::kit {
namespace {

// An Aperture library into Capture One: the people become keywords below the writer's faces
// keyword and the photos showing them get theirs; the top-level projects and albums go into the
// writer's "All Projects" and "All Albums" folders; what else the library lists comes back, its
// stack of a RAW+JPEG pair included.
TEST(CaptureOneFromAperture, PeopleBecomeKeywordsOfThePhotosShowingThem) {
  tests::TemporaryFolder folder;
  const auto library = tests::writeGoldenApertureLibrary(folder.path().string());
  auto source = CatalogHelperFactory::getCatalogHelper(library, {});
  ASSERT_TRUE(source);
  source->load(CatalogLoadingHint::standard);
  CaptureOneCatalogCreatorOptions options("FromAperture", CaptureOneLibraryVersion::v23,
                                          (folder.path() / "out").string());
  const auto outcome = convertIntoCaptureOne(source, options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.catalogPath);
  EXPECT_EQ(outcome.result->csvData().value_or("").find("Failed task"), std::string::npos)
      << outcome.result->csvData().value_or("");
  const auto written = captureOneReader(fs::path(*outcome.catalogPath).parent_path().string());

  const auto listing = testing::rewrittenMatchKeys(catalogListing(written), testing::fileNameMatchKey);
  const auto* keywords = listing.section("keywords");
  ASSERT_TRUE(keywords);
  bool anna = false;
  for (const auto& row : keywords->rows) anna = anna || row.matchKey == "Faces (from Apple Aperture)|Anna";
  EXPECT_TRUE(anna) << listingText(listing);
  const auto* versions = listing.section("versions");
  ASSERT_TRUE(versions);
  std::size_t showingAnna = 0;
  for (const auto& row : versions->rows) {
    const auto* field = row.field("keywords");
    if (field && listingValueText(field->value).find("Faces (from Apple Aperture)|Anna") != std::string::npos)
      ++showingAnna;
  }
  // Aperture finds faces on masters: both versions of the master show Anna.
  EXPECT_EQ(showingAnna, 2u) << listingText(listing);

  // The RAW+JPEG pair is one stack again (the listing compares whether it is expanded).
  const auto stacks = written->stacks();
  ASSERT_EQ(stacks.size(), 1u);
  EXPECT_EQ(stacks.front()->versionUuids().size(), 2u);

  testing::expectSameContent(source, written, captureOneFromApertureLosses(), testing::fileNameMatchKey,
                             testing::capabilityLossesTheRunNames(CatalogType::captureOne(), "v23", *outcome.result,
                                                                  testing::ownRecordingsOf(CatalogType::captureOne())));
}

}  // namespace
}  // namespace tremoline::kit

namespace tremoline::kit {
namespace {

// A copy planned but never made (its file went away after the rows were planned) takes its rows
// back: the catalog names no missing file, stays sound, and the counts and the log say so.
TEST(CaptureOneCopies, ACopyThatNeverArrivesLeavesNoRows) {
  tests::TemporaryFolder folder;
  const auto sourcePath = testing::buildFullLightroomCatalog(folder.path() / "source");
  const auto tokyo = testing::fullCatalogTokyoPhoto(folder.path() / "source");
  CaptureOneCatalogCreatorOptions options("Copied", CaptureOneLibraryVersion::v23, (folder.path() / "out").string());
  options._copyReferencedMasterFiles = true;
  bool removed = false;
  const auto outcome = convertIntoCaptureOne(lightroomReader(sourcePath), options, [&](const CatalogCreationState& s) {
    if (removed || !s.message || *s.message != platform::localized("Converter.WritingDB")) return;
    removed = fs::remove(tokyo);
  });
  ASSERT_TRUE(removed);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.catalogPath && outcome.result);
  const std::string log = outcome.result->csvData().value_or("");
  EXPECT_NE(log.find(tokyo.filename().string()), std::string::npos) << log;
  const auto empty = folder.path() / "empty.cocatalogdb";
  CaptureOneCatalogTemplate::build(*CaptureOneCatalogTemplate::files(CaptureOneLibraryVersion::v23), empty);
  std::string broken;
  for (const auto& line : tremoline::testing::captureOneInvariantViolations(*outcome.catalogPath, empty))
    broken += line + "\n";
  EXPECT_EQ(broken, "");
  const auto written = captureOneReader(fs::path(*outcome.catalogPath).parent_path().string());
  const auto masters = written->masters(nullptr);
  for (const auto& master : masters) {
    ASSERT_TRUE(master->masterPath());
    EXPECT_TRUE(fs::is_regular_file(*master->masterPath())) << *master->masterPath();
    EXPECT_NE(fs::path(*master->masterPath()).filename(), tokyo.filename());
  }
  // The JPEG of the RAW+JPEG pair is an image of its own, counted with its raw file.
  const auto pairedJpegs = std::count_if(masters.begin(), masters.end(), [](const MasterDefinitionPtr& master) {
    return fs::path(*master->masterPath()).filename() == "IMG_0010.JPG";
  });
  EXPECT_EQ(pairedJpegs, 1);
  EXPECT_EQ(outcome.result->masterCount().actual, static_cast<std::int64_t>(masters.size()) - pairedJpegs);
  core::db::Database db(*outcome.catalogPath);
  EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM ZVARIANT WHERE ZIMAGE NOT IN (SELECT Z_PK FROM ZIMAGE)"),
            0);
  EXPECT_EQ(db.fetchValue<std::int64_t>(
                "SELECT count(*) FROM ZVARIANTLAYER WHERE ZVARIANT NOT IN (SELECT Z_PK FROM ZVARIANT)"),
            0);
  for (const char* orphans : {"SELECT count(*) FROM ZIMAGEINCOLLECTION WHERE ZIMAGE NOT IN (SELECT Z_PK FROM ZIMAGE)",
                              "SELECT count(*) FROM ZIMAGEINCOLLECTIONPROPERTIES WHERE ZIMAGE NOT IN "
                              "(SELECT Z_PK FROM ZIMAGE)",
                              "SELECT count(*) FROM ZVARIANTINCOLLECTION WHERE ZVARIANT NOT IN "
                              "(SELECT Z_PK FROM ZVARIANT)"})
    EXPECT_EQ(db.fetchValue<std::int64_t>(orphans), 0) << orphans;
  // The removal's own indexes are gone and the catalog's, set aside while it was written, are back:
  // it has the schema of an empty one, entry for entry and in its order.
  const auto schemaOf = [](core::db::Database& catalog) {
    std::string text;
    for (const auto& row : catalog.fetchAll("SELECT type, name, coalesce(sql, '') FROM sqlite_master ORDER BY rowid"))
      text +=
          row.require<std::string>(0) + " " + row.require<std::string>(1) + ": " + row.require<std::string>(2) + "\n";
    return text;
  };
  core::db::Database template_(empty.string());
  EXPECT_EQ(schemaOf(db), schemaOf(template_));
}

// The JPEG of a RAW+JPEG pair shows the pair's version, counted with the raw file: when no copy
// arrives (the destination's folder of copies is gone), the counts take back what was counted for
// them and no more, whole or a part at a time.
TEST(CaptureOneCopies, CopiesThatNeverArriveTakeBackWhatTheyCountedAndNoMore) {
  tests::TemporaryFolder folder;
  const auto sourcePath = testing::buildFullLightroomCatalog(folder.path() / "source");
  for (const bool byPart : {false, true}) {
    SCOPED_TRACE(byPart ? "by part" : "whole");
    const testing::RegisteringByPart registering(byPart);
    const auto out = folder.path() / (byPart ? "parts" : "whole");
    CaptureOneCatalogCreatorOptions options("Copied", CaptureOneLibraryVersion::v23, out.string());
    options._copyReferencedMasterFiles = true;
    options._mastersPerPart = 2;
    bool blocked = false;
    const auto outcome =
        convertIntoCaptureOne(lightroomReader(sourcePath), options, [&](const CatalogCreationState& s) {
          if (blocked || !s.message || *s.message != platform::localized("Converter.WritingDB")) return;
          // A file where the copies' folder was: no copy can be written.
          fs::remove_all(out / "Masters");
          std::ofstream(out / "Masters") << "not a folder";
          blocked = true;
        });
    ASSERT_TRUE(blocked);
    ASSERT_FALSE(outcome.error);
    ASSERT_TRUE(outcome.result);
    EXPECT_EQ(outcome.result->masterCount().actual, 0);
    EXPECT_EQ(outcome.result->versionCount().actual, 0);
    const std::string log = outcome.result->csvData().value_or("");
    EXPECT_NE(log.find("IMG_0010.JPG"), std::string::npos) << log;
  }
}

}  // namespace
}  // namespace tremoline::kit

namespace tremoline::kit {
namespace {

// The catalog's indexes are set aside while it is written: a finished catalog of each generation,
// and one whose run was cancelled while writing (left under its working name), has the schema of an
// empty one, entry for entry and in its order.
TEST(CaptureOneSchema, AWrittenOrCancelledCatalogHasTheSchemaOfAnEmptyOne) {
  tests::TemporaryFolder folder;
  const auto sourcePath = testing::buildFullLightroomCatalog(folder.path() / "source");
  const auto schemaOf = [](const std::string& path) {
    core::db::Database catalog(path);
    std::string text;
    for (const auto& row :
         catalog.fetchAll("SELECT type, name, tbl_name, coalesce(sql, '') FROM sqlite_master ORDER BY rowid"))
      text += row.require<std::string>(0) + " " + row.require<std::string>(1) + " " + row.require<std::string>(2) +
              ": " + row.require<std::string>(3) + "\n";
    return text;
  };
  for (const auto version :
       {CaptureOneLibraryVersion::v20, CaptureOneLibraryVersion::v21, CaptureOneLibraryVersion::v23}) {
    const auto empty = folder.path() / ("empty-" + std::string(templateSuffix(version)) + ".cocatalogdb");
    CaptureOneCatalogTemplate::build(*CaptureOneCatalogTemplate::files(version), empty);
    const auto expected = schemaOf(empty.string());
    ASSERT_NE(expected.find("index ZVARIANT_ZIMAGE_INDEX ZVARIANT"), std::string::npos) << expected;
    for (const bool cancelled : {false, true}) {
      SCOPED_TRACE(std::string(templateSuffix(version)) + (cancelled ? " cancelled" : " finished"));
      const auto out = folder.path() / (std::string(templateSuffix(version)) + (cancelled ? "-cancelled" : ""));
      CaptureOneCatalogCreatorOptions options("Schema", version, out.string());
      bool writing = false;
      const auto outcome = convertIntoCaptureOne(
          lightroomReader(sourcePath), options,
          [&](const CatalogCreationState& s) {
            if (s.message && *s.message == platform::localized("Converter.WritingDB")) writing = true;
          },
          [&] { return cancelled && writing; });
      ASSERT_TRUE(outcome.catalogPath && outcome.result);
      EXPECT_EQ(outcome.result->isCancelled(), cancelled);
      EXPECT_EQ(outcome.catalogPath->find(".partial") != std::string::npos, cancelled) << *outcome.catalogPath;
      EXPECT_EQ(schemaOf(*outcome.catalogPath), expected);
    }
  }
}

}  // namespace
}  // namespace tremoline::kit
