// Edits a destination has no place for, in the run's report: each version that loses one is named
// under its destination's loss, and a version that loses none is not.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/db/database.h"
#include "kit/captureone/creator/captureone_catalog_creator.h"
#include "kit/conversion/catalog_creator_result.h"
#include "kit/conversion/conversion_run.h"
#include "kit/conversion/destination_capabilities.h"
#include "kit/folders/finder_catalog_helper.h"
#include "kit/lightroom/creator/lightroom_catalog_creator.h"
#include "kit/lightroom/lightroom_catalog_helper.h"
#include "kit/luminar/creator/luminar_catalog_creator.h"
#include "kit/photos/creator/new_apple_photos_catalog_creator.h"
#include "kit/photos/creator/new_apple_photos_catalog_creator_options.h"
#include "kit/reader/catalog_helper_factory.h"
#include "kit/reader/catalog_listing.h"
#include "support/image_fixtures.h"
#include "support/kit/captureone/captureone_fixture.h"
#include "support/kit/folder_fixture.h"
#include "support/kit/lightroom/lightroom_fixture.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;
using tremoline::testing::cameraRawSidecar;

using ReaderMaker = std::function<std::shared_ptr<CatalogHelper>()>;

struct Destination {
  const char* what;
  CatalogType kind;
  std::string generation;
  std::function<std::optional<CatalogCreatorResult>(const std::shared_ptr<CatalogHelper>&, const fs::path&)> convert;
};

template <class Outcome>
std::optional<CatalogCreatorResult> resultOf(const Outcome& outcome) {
  EXPECT_FALSE(outcome.error);
  return outcome.result;
}

Destination lightroom(LRLibraryVersion version, std::string generation) {
  return {"Lightroom", CatalogType::lightroom(), std::move(generation),
          [version](const std::shared_ptr<CatalogHelper>& reader, const fs::path& out) {
            LightroomCatalogCreatorOptions options("Converted", version, out.string());
            return resultOf(convertIntoLightroom(reader, options));
          }};
}

Destination luminarAI() {
  return {"Luminar AI", CatalogType::luminarAI(), "",
          [](const std::shared_ptr<CatalogHelper>& reader, const fs::path& out) {
            LuminarCatalogCreatorOptions options("Converted", out.string());
            options.appVersion = LuminarAppVersion::luminarAI;
            return resultOf(convertIntoLuminar(reader, options));
          }};
}

Destination captureOne23() {
  return {"Capture One 23", CatalogType::captureOne(), "v23",
          [](const std::shared_ptr<CatalogHelper>& reader, const fs::path& out) {
            CaptureOneCatalogCreatorOptions options("Converted", CaptureOneLibraryVersion::v23, out.string());
            return resultOf(convertIntoCaptureOne(reader, options));
          }};
}

Destination applePhotos() {
  return {"Apple Photos", CatalogType::newApplePhotos(), "",
          [](const std::shared_ptr<CatalogHelper>& reader, const fs::path& out) {
            NewApplePhotosCatalogCreatorOptions options("Converted", out.string());
            auto creator = NewApplePhotosCatalogCreator::make(&static_cast<const CatalogCreatorOptions&>(options));
            return resultOf(runConversion(reader, creator));
          }};
}

// The items the run names under every loss of the destination's row that lists the versions'
// `field`, sorted.
std::vector<std::string> namedUnder(const CatalogCreatorResult& result, const Destination& destination,
                                    const std::string& field) {
  const auto* row = DestinationCapabilities::of(destination.kind, destination.generation);
  EXPECT_TRUE(row);
  std::vector<std::string> names;
  if (!row) return names;
  for (const auto& loss : row->losses) {
    const bool lists = std::any_of(loss.fields.begin(), loss.fields.end(),
                                   [&](const LossField& f) { return f.section == "versions" && f.field == field; });
    if (!lists) continue;
    for (const auto& object : result.issueObjects(CatalogCreatorIssueCategory::catalogContent,
                                                  CatalogCreatorIssueSubCategory::lossInDestination(loss.text())))
      names.push_back(object.displayName());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Whether one of the names is the photo's, alone or with what it loses after ": ".
bool namesPhoto(const std::vector<std::string>& names, const std::string& photo, const std::string& words = {}) {
  return std::any_of(names.begin(), names.end(), [&](const std::string& name) {
    if (name != photo && name.rfind(photo + ": ", 0) != 0) return false;
    return words.empty() || name.find(words) != std::string::npos;
  });
}

std::shared_ptr<CatalogHelper> lightroomReader(const std::string& catalog) {
  return LightroomCatalogHelper::make(catalog, CatalogHelperConfiguration{CatalogHelperConfigurationOption(
                                                   CatalogHelperConfigurationOption::Case::skipReadMetadataFromDisk)});
}

// A Lightroom catalog of JPEGs, each with its develop text (its body as the fixture completes it).
std::string lightroomCatalogOf(const fs::path& folder, const std::vector<std::pair<std::string, std::string>>& photos) {
  const fs::path files = folder / "Photos";
  const std::string catalog = (folder / "Edits.lrcat").string();
  fs::create_directories(folder);
  tests::LightroomFixture f(catalog);
  const auto root = f.addRootFolder(files.string() + "/", "Photos");
  const auto sub = f.addFolder(root, "");
  for (const auto& [name, body] : photos) {
    tremoline::testing::writeBytes(files / (name + ".jpg"), tremoline::testing::datedJpeg(std::nullopt, std::nullopt));
    const auto image = f.addMaster("M-" + name, sub, name);
    f.addDevelopSettings(image, tests::LightroomFixture::developText(body));
  }
  f.close();
  return catalog;
}

// Capture One's local adjustment layers and Lightroom's spot removal are edits of their own: where
// the destination writes neither, the photo is named; its other photos are not.
TEST(DevelopLossReport, LocalLayersAndSpotRemovalAreNamedWhereTheDestinationDropsThem) {
  tests::TemporaryFolder folder;
  // The second variant of IMG_0001.JPG has a local adjustment layer; the first has none.
  const auto captureOne = tremoline::testing::writeGoldenCaptureOneCatalog(folder.path() / "c1", 1600).string();
  const auto spots = lightroomCatalogOf(folder.path() / "lr",
                                        {{"spots", "Exposure2012 = 0.5,\nRetouchInfo = { { SpotType = \"heal\" } }"},
                                         {"plain", "Exposure2012 = 0.5,\nRetouchInfo = {  }"}});
  struct Case {
    const char* source;
    ReaderMaker reader;
    Destination destination;
    std::string lost;
    /// A photo of the source without such an edit, where it loses nothing else.
    std::string kept;
  };
  const auto c1Reader = [&] { return CatalogHelperFactory::getCatalogHelper(captureOne, {}); };
  const auto lrReader = [&] { return lightroomReader(spots); };
  const std::vector<Case> cases{
      {"Capture One", c1Reader, lightroom(LRLibraryVersion::v12, ""), "IMG_0001.JPG (Tour Eiffel (crop))", ""},
      {"Capture One", c1Reader, luminarAI(), "IMG_0001.JPG (Tour Eiffel (crop))", ""},
      {"Capture One", c1Reader, applePhotos(), "IMG_0001.JPG (Tour Eiffel (crop))", ""},
      {"Lightroom", lrReader, luminarAI(), "spots.jpg", "plain.jpg"},
      {"Lightroom", lrReader, captureOne23(), "spots.jpg", "plain.jpg"},
      {"Lightroom", lrReader, applePhotos(), "spots.jpg", "plain.jpg"},
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.source) + " into " + c.destination.what);
    const auto result = c.destination.convert(c.reader(), folder.path() / ("out" + std::to_string(index++)));
    ASSERT_TRUE(result);
    const auto names = namedUnder(*result, c.destination, "local.*");
    EXPECT_TRUE(namesPhoto(names, c.lost)) << ::testing::PrintToString(names);
    if (!c.kept.empty()) {
      EXPECT_FALSE(namesPhoto(names, c.kept)) << ::testing::PrintToString(names);
    }
  }
}

// The Lightroom writer writes no local correction, red-eye fix, midtone contrast, definition,
// levels or luminance curve: a photo with one is named with what it loses.
TEST(DevelopLossReport, LightroomNamesTheToolsItWritesNoSettingFor) {
  tests::TemporaryFolder folder;
  const auto package = tremoline::testing::writeGoldenCaptureOneCatalog(folder.path() / "c1", 1600);
  // Capture One's structure is a definition: IMG_0001.JPG's first variant gets one.
  core::db::Database(package / "Golden.cocatalogdb")
      .execute(
          "UPDATE ZVARIANTLAYER SET ZCLARITYSTRUCTURE = 30 WHERE Z_PK = (SELECT ZCOMBINEDSETTINGS FROM ZVARIANT "
          "WHERE ZVARIANTUUID = 'A1B2C3D4-0001-4000-8000-000000000001')");
  const auto destination = lightroom(LRLibraryVersion::v12, "");
  const auto result =
      destination.convert(CatalogHelperFactory::getCatalogHelper(package.string(), {}), folder.path() / "out");
  ASSERT_TRUE(result);
  const auto names = namedUnder(*result, destination, "structure.*");
  EXPECT_TRUE(namesPhoto(names, "IMG_0001.JPG", "definition 30")) << ::testing::PrintToString(names);
  EXPECT_TRUE(namesPhoto(names, "IMG_0001.JPG (Tour Eiffel (crop))", "local adjustments"))
      << ::testing::PrintToString(names);
}


// Lightroom Classic 8 and 9 have split toning, not colour grading: a photo graded in its midtones,
// its global wheel or the zones' luminance is named there, with what it loses; a photo toned in
// its shadows and highlights alone keeps its edit. The current generations keep both.
TEST(DevelopLossReport, OlderLightroomGenerationsNameTheColourGradingTheyCannotHold) {
  tests::TemporaryFolder folder;
  const fs::path tree = folder.path() / "tree";
  const std::string toning =
      "   crs:SplitToningShadowHue=\"220\"\n   crs:SplitToningShadowSaturation=\"25\"\n"
      "   crs:SplitToningHighlightHue=\"45\"\n   crs:SplitToningHighlightSaturation=\"30\"\n";
  for (const char* name : {"graded", "toned"})
    tremoline::testing::writeBytes(tree / (std::string(name) + ".jpg"),
                                   tremoline::testing::datedJpeg("2021:03:07 10:00:00", std::nullopt));
  tremoline::testing::writeText(
      tree / "graded.xmp",
      cameraRawSidecar(toning + "   crs:ColorGradeMidtoneHue=\"300\"\n   crs:ColorGradeMidtoneSat=\"20\"\n"
                                "   crs:ColorGradeGlobalHue=\"30\"\n   crs:ColorGradeGlobalSat=\"10\"\n"
                                "   crs:ColorGradeShadowLum=\"-15\"\n"));
  tremoline::testing::writeText(tree / "toned.xmp", cameraRawSidecar(toning));
  struct Case {
    LRLibraryVersion version;
    bool keepsGrading;
  };
  for (const auto& c : {Case{LRLibraryVersion::v8, false}, Case{LRLibraryVersion::v9, false},
                        Case{LRLibraryVersion::v10, true}, Case{LRLibraryVersion::v12, true}}) {
    const std::string generation(name(c.version));
    SCOPED_TRACE(generation);
    // The row the run takes its losses from is the one of the writer's options.
    const auto destination =
        lightroom(c.version, LightroomCatalogCreatorOptions("Converted", c.version, "").generation());
    const auto result =
        destination.convert(FinderCatalogHelper::make(tree.string(), {}), folder.path() / ("out" + generation));
    ASSERT_TRUE(result);
    const auto names = namedUnder(*result, destination, "colorGrading.*");
    EXPECT_EQ(namesPhoto(names, "graded.jpg", "colour grading of the midtones"), !c.keepsGrading)
        << ::testing::PrintToString(names);
    EXPECT_FALSE(namesPhoto(names, "toned.jpg")) << ::testing::PrintToString(names);
  }
}

// The grading's balance and blending, which change what its zones' colours do: carried into
// Lightroom where the generation has them (Lightroom Classic 8 and 9 have the balance of split
// toning alone), named where the destination has neither (Capture One's colour balance).
TEST(DevelopLossReport, TheBalanceAndBlendingOfAGradingAreCarriedOrNamed) {
  tests::TemporaryFolder folder;
  const std::string toning =
      "   crs:SplitToningShadowHue=\"220\"\n   crs:SplitToningShadowSaturation=\"25\"\n"
      "   crs:SplitToningHighlightHue=\"45\"\n   crs:SplitToningHighlightSaturation=\"30\"\n";
  const fs::path tree = folder.path() / "tree";
  tremoline::testing::writeBytes(tree / "balanced.jpg",
                                 tremoline::testing::datedJpeg("2021:03:07 10:00:00", std::nullopt));
  tremoline::testing::writeText(
      tree / "balanced.xmp",
      cameraRawSidecar(toning + "   crs:SplitToningBalance=\"+40\"\n   crs:ColorGradeBlending=\"70\"\n"));
  struct Case {
    LRLibraryVersion version;
    const char* balance;
    const char* blending;
    bool blendingNamed;
  };
  for (const auto& c :
       {Case{LRLibraryVersion::v12, "40", "70", false}, Case{LRLibraryVersion::v9, "40", "null", true}}) {
    const std::string generation(name(c.version));
    SCOPED_TRACE(generation);
    LightroomCatalogCreatorOptions options("Converted", c.version, (folder.path() / generation).string());
    const auto outcome = convertIntoLightroom(FinderCatalogHelper::make(tree.string(), {}), options);
    ASSERT_FALSE(outcome.error);
    ASSERT_TRUE(outcome.result && outcome.catalogPath);
    const auto written = lightroomReader(*outcome.catalogPath);
    written->load(CatalogLoadingHint::standard);
    const auto listing = catalogListing(written, {"versions"});
    const auto* versions = listing.section("versions");
    ASSERT_TRUE(versions);
    ASSERT_EQ(versions->rows.size(), 1u);
    const auto text = [&](const char* field) {
      const auto* found = versions->rows.front().field(field);
      return found ? listingValueText(found->value) : std::string("(no field)");
    };
    EXPECT_EQ(text("colorGrading.balance"), c.balance);
    EXPECT_EQ(text("colorGrading.blending"), c.blending);
    const auto names = namedUnder(*outcome.result, lightroom(c.version, options.generation()), "colorGrading.*");
    EXPECT_EQ(namesPhoto(names, "balanced.jpg", "colour grading blending 70"), c.blendingNamed)
        << ::testing::PrintToString(names);
  }

  const auto catalog = lightroomCatalogOf(folder.path() / "lr",
                                          {{"balanced",
                                            "SplitToningShadowHue = 220,\nSplitToningShadowSaturation = 25,\n"
                                            "SplitToningBalance = 40,\nColorGradeBlending = 70"},
                                           {"plain", "SplitToningShadowHue = 220,\nSplitToningShadowSaturation = 25"}});
  const auto destination = captureOne23();
  const auto result = destination.convert(lightroomReader(catalog), folder.path() / "c1");
  ASSERT_TRUE(result);
  const auto names = namedUnder(*result, destination, "colorGrading.*");
  EXPECT_TRUE(namesPhoto(names, "balanced.jpg", "colour grading balance 40, colour grading blending 70"))
      << ::testing::PrintToString(names);
  EXPECT_FALSE(namesPhoto(names, "plain.jpg")) << ::testing::PrintToString(names);
}

// Lightroom writes its post-crop vignette and its lens vignetting at rest (amount 0, midpoint 50)
// into every develop text: that is no vignette, and Luminar, which has none, loses nothing of it.
TEST(DevelopLossReport, AVignetteOfNoAmountIsNoLoss) {
  tests::TemporaryFolder folder;
  const auto catalog = lightroomCatalogOf(
      folder.path() / "lr",
      {{"rest",
        "Exposure2012 = 0.5,\nPostCropVignetteAmount = 0,\nPostCropVignetteMidpoint = 50,\n"
        "PostCropVignetteFeather = 50,\nPostCropVignetteRoundness = 0,\nPostCropVignetteStyle = 1,\n"
        "PostCropVignetteHighlightContrast = 0,\nVignetteAmount = 0,\nVignetteMidpoint = 50"},
       {"dark", "Exposure2012 = 0.5,\nPostCropVignetteAmount = -30,\nPostCropVignetteMidpoint = 50"}});
  const auto destination = luminarAI();
  const auto result = destination.convert(lightroomReader(catalog), folder.path() / "out");
  ASSERT_TRUE(result);
  const auto names = namedUnder(*result, destination, "vignette.*");
  EXPECT_EQ(names, std::vector<std::string>{"dark.jpg"});
}

}  // namespace
}  // namespace tremoline::kit
