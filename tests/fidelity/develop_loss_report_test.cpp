// Edits a destination has no place for, in the run's report: each version that loses one is named
// under its destination's loss, and a version that loses none is not.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/db/database.h"
#include "kit/adjustments/develop_loss_words.h"
#include "kit/adjustments/stored_image_adjustment_stack.h"
#include "kit/captureone/creator/captureone_catalog_creator.h"
#include "kit/conversion/catalog_creator_result.h"
#include "kit/conversion/conversion_run.h"
#include "kit/conversion/destination_capabilities.h"
#include "kit/folders/finder_catalog_helper.h"
#include "kit/folders/folders_catalog_creator.h"
#include "kit/lightroom/creator/lightroom_catalog_creator.h"
#include "kit/lightroom/lightroom_catalog_helper.h"
#include "kit/luminar/creator/luminar_catalog_creator.h"
#include "kit/photos/creator/new_apple_photos_catalog_creator.h"
#include "kit/photos/creator/new_apple_photos_catalog_creator_options.h"
#include "kit/photos/new_apple_photos_catalog_helper.h"
#include "kit/reader/catalog_helper_factory.h"
#include "kit/reader/catalog_listing.h"
#include "support/image_fixtures.h"
#include "support/kit/aperture/aperture_fixture.h"
#include "support/kit/captureone/captureone_fixture.h"
#include "support/kit/engine/blank_definitions.h"
#include "support/kit/folder_fixture.h"
#include "support/kit/lightroom/lightroom_fixture.h"
#include "support/kit/lightroom/lightroom_preset_catalog.h"
#include "support/kit/listing/capability_losses.h"
#include "support/kit/listing/listing_losses.h"
#include "support/kit/luminar/luminar_fixture.h"
#include "support/kit/luminar/luminar_neo_state_fixture.h"
#include "support/kit/photos/photos_library_fixture.h"
#include "support/scoped_time_zone.h"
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

Destination luminarNeo() {
  return {"Luminar Neo", CatalogType::luminarNeo(), "",
          [](const std::shared_ptr<CatalogHelper>& reader, const fs::path& out) {
            LuminarCatalogCreatorOptions options("Converted", out.string());
            options.appVersion = LuminarAppVersion::luminarNeo;
            return resultOf(convertIntoLuminar(reader, options));
          }};
}

// A folder tree, with XMP sidecars where `sidecars`.
Destination folderTree(bool sidecars) {
  return {"Folder tree", CatalogType::fileSystem(), sidecars ? "xmp" : "",
          [sidecars](const std::shared_ptr<CatalogHelper>& reader, const fs::path& out) {
            FoldersCatalogCreatorOptions options("Tree", out.string(), FolderLayoutType::YearMonth);
            options.exportSidecarXMP_ = sidecars;
            options.copyReferencedMasterFiles_ = true;
            return resultOf(convertIntoFolders(reader, options));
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

// A red-eye fix is an edit of the photo even where it is the only one: the destinations that write
// no develop settings at all name the photo it was made on, as they name any edited photo, and not
// the photo left as shot.
TEST(DevelopLossReport, ARedEyeFixAloneIsAnEditWhereNoDevelopSettingsArrive) {
  tests::TemporaryFolder folder;
  const auto catalog = lightroomCatalogOf(
      folder.path() / "lr", {{"redeye", "RedEyeInfo = { { pupilSize = 0.25 } }"}, {"plain", "RedEyeInfo = {  }"}});
  int index = 0;
  for (const auto& destination : {folderTree(true), folderTree(false), luminarNeo()}) {
    SCOPED_TRACE(std::string(destination.what) + " " + destination.generation);
    const auto result =
        destination.convert(lightroomReader(catalog), folder.path() / ("out" + std::to_string(index++)));
    ASSERT_TRUE(result);
    const auto names = namedUnder(*result, destination, "redEye.*");
    EXPECT_TRUE(namesPhoto(names, "redeye.jpg")) << ::testing::PrintToString(names);
    EXPECT_FALSE(namesPhoto(names, "plain.jpg")) << ::testing::PrintToString(names);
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

class OnlyDevelop final : public StoredImageAdjustmentStack {
 public:
  OnlyDevelop(PhotoDevelopmentAdjustment develop, bool raw) : StoredImageAdjustmentStack({6000, 4000}, raw, 0, 0) {
    _developAdjustment = std::move(develop);
  }
  std::string description() const override { return "develop only"; }
};

using testing::VersionWithStack;

// Capture One keeps a JPEG's edited white as its white point, and Aperture a white picked from a grey
// or a skin tone: Lightroom, Photos and Luminar hold a temperature and tint, which these have none
// of without the trained models. The photo is named where its white stays as shot.
TEST(DevelopLossReport, AWhiteBalanceWithoutATemperatureIsNamedWhereItIsLost) {
  tests::TemporaryFolder folder;
  const auto package = tremoline::testing::writeGoldenCaptureOneCatalog(folder.path() / "c1", 1600);
  core::db::Database(package / "Golden.cocatalogdb")
      .execute(
          "UPDATE ZVARIANTLAYER SET ZWHITEBALANCE = '2.100000;1.000000;1.600000' WHERE Z_PK = (SELECT "
          "ZCOMBINEDSETTINGS FROM ZVARIANT WHERE ZVARIANTUUID = 'A1B2C3D4-0001-4000-8000-000000000001')");
  const auto reader = [&] { return CatalogHelperFactory::getCatalogHelper(package.string(), {}); };
  {
    const auto source = reader();
    source->load(CatalogLoadingHint::standard);
    auto* versions = capability<HasVersions>(source.get());
    ASSERT_TRUE(versions);
    const auto version = versions->version("A1B2C3D4-0001-4000-8000-000000000001");
    ASSERT_TRUE(version && version->adjustments());
    const auto develop = version->adjustments()->developAdjustment();
    ASSERT_TRUE(develop);
    const auto& wb = develop->color.wb;
    ASSERT_EQ(wb.wbModel(), WBModel::XYZCaptureOneJPEG);
    ASSERT_TRUE(wb.isCustomized());
  }
  struct Case {
    Destination destination;
    std::string field;
    std::string words;
  };
  const std::vector<Case> cases{
      {lightroom(LRLibraryVersion::v12, ""), "whiteBalance.*", "white balance as a white point"},
      {lightroom(LRLibraryVersion::v9, "v9"), "whiteBalance.*", "white balance as a white point"},
      {applePhotos(), "whiteBalance.*", "white balance as a white point"},
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.destination.what) + " " + c.destination.generation);
    const auto result = c.destination.convert(reader(), folder.path() / ("out" + std::to_string(index++)));
    ASSERT_TRUE(result);
    const auto names = namedUnder(*result, c.destination, c.field);
    EXPECT_TRUE(namesPhoto(names, "IMG_0001.JPG", c.words)) << ::testing::PrintToString(names);
    // Only the photo whose white was edited loses it.
    EXPECT_EQ(std::count_if(names.begin(), names.end(),
                            [&](const std::string& name) { return name.find(c.words) != std::string::npos; }),
              1)
        << ::testing::PrintToString(names);
  }

  // Which white balances a temperature and tint cannot stand for.
  struct White {
    const char* name;
    WBModel model;
    WhiteBalance preset;
    bool enabled;
    std::optional<std::string> words;
  };
  const std::vector<White> whites{
      {"grey", WBModel::ApertureNaturalGray, WhiteBalance::custom, true, "white balance picked from a grey"},
      {"skin", WBModel::ApertureSkinTones, WhiteBalance::custom, true, "white balance picked from a skin tone"},
      {"white point", WBModel::XYZCaptureOneJPEG, WhiteBalance::custom, true, "white balance as a white point"},
      {"grey switched off", WBModel::ApertureNaturalGray, WhiteBalance::custom, false, std::nullopt},
      {"white point as shot", WBModel::XYZCaptureOneRAW, WhiteBalance::asShot, true, std::nullopt},
      {"kelvin", WBModel::TemperatureAndTint, WhiteBalance::custom, true, std::nullopt},
  };
  for (const auto& w : whites) {
    SCOPED_TRACE(w.name);
    PhotoDevelopmentAdjustment::WB wb;
    wb.isEnabled = w.enabled;
    wb.whiteBalance = w.preset;
    wb.setTemperature(5200.0);
    wb.setTint(5.0);
    wb.setGrayWarmth(0.4);
    wb.setSkinWarmth(0.3);
    wb.modelColor = core::RGBAComponents{0.5, 0.5, 0.5, 1};
    wb.setXyzRAW(std::array<float, 3>{0.9f, 1.0f, 1.1f});
    wb.setWBModel(w.model);
    EXPECT_EQ(develop_loss_words::whiteBalanceWithoutTemperature(wb), w.words);
    // Luminar names the whole version: one whose only edit is such a white is named, on a raw file
    // as on a JPEG (a kelvin on a raw file is Luminar's own).
    for (const bool raw : {true, false}) {
      PhotoDevelopmentAdjustment develop(CatalogType::aperture());
      develop.color.wb = wb;
      const VersionWithStack version(std::make_shared<OnlyDevelop>(develop, raw));
      for (const auto& kind : {CatalogType::luminar4(), CatalogType::luminarAI()}) {
        const auto* loss = DestinationCapabilities::of(kind)->loss(DestinationFeature::developSettings);
        ASSERT_TRUE(loss && loss->concerns);
        const bool kelvinOfAJpeg = !raw && w.enabled && w.model == WBModel::TemperatureAndTint;
        EXPECT_EQ(loss->concerns(version), w.words.has_value() || kelvinOfAJpeg) << kind.name() << " raw " << raw;
      }
    }
  }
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

// Capture One's vignette is an amount on a circle: a post-crop vignette's midpoint, feather,
// roundness and highlight contrast have no setting there, and the photo is named with them. A
// vignette Capture One does not write (switched off) loses nothing.
TEST(DevelopLossReport, CaptureOneNamesTheShapeOfAVignette) {
  tests::TemporaryFolder folder;
  const auto catalog = lightroomCatalogOf(
      folder.path() / "lr",
      {{"shaped",
        "Exposure2012 = 0.5,\nPostCropVignetteAmount = -30,\nPostCropVignetteMidpoint = 20,\n"
        "PostCropVignetteFeather = 70,\nPostCropVignetteRoundness = -40,\nPostCropVignetteStyle = 1,\n"
        "PostCropVignetteHighlightContrast = 10"},
       {"off",
        "Exposure2012 = 0.5,\nEnableEffects = false,\nPostCropVignetteAmount = -30,\nPostCropVignetteMidpoint = 20"},
       {"plain", "Exposure2012 = 0.5"}});
  const auto destination = captureOne23();
  const auto result = destination.convert(lightroomReader(catalog), folder.path() / "c1");
  ASSERT_TRUE(result);
  const auto names = namedUnder(*result, destination, "vignette.midpoint");
  EXPECT_TRUE(namesPhoto(names, "shaped.jpg", "vignette midpoint 20, feather 70, roundness -40, highlight contrast 10"))
      << ::testing::PrintToString(names);
  EXPECT_FALSE(namesPhoto(names, "off.jpg")) << ::testing::PrintToString(names);
  EXPECT_FALSE(namesPhoto(names, "plain.jpg")) << ::testing::PrintToString(names);
}

// An Aperture library of JPEGs named as given, each version with its operations; its path.
std::string apertureLibraryOf(
    const fs::path& folder,
    const std::vector<std::pair<std::string, std::vector<tests::ApertureAdjustmentSpec>>>& photos) {
  tests::ApertureFixture f(folder.string(), "Aperture Library");
  const std::string library = f.libraryPath();
  f.addImportGroup("IMPORT-1", "2013-05-11 @ 11:00:00 PM", 390000000);
  const auto jpeg = *tremoline::testing::sceneImage(64, 48).jpegData(0.8);
  for (const auto& [name, adjustments] : photos) {
    tests::ApertureMasterRow master;
    master.uuid = "M-" + name;
    master.imagePath = "2013/05/11/20130511-230000/" + name + ".JPG";
    master.name = name;
    const auto masterId = f.addMaster(master);
    f.writeMasterFile(master.imagePath, std::string(jpeg.begin(), jpeg.end()));
    tests::ApertureVersionSpec version;
    version.uuid = "V-" + name;
    version.masterId = masterId;
    version.masterUuid = master.uuid;
    version.masterWidth = 64;
    version.masterHeight = 48;
    f.addVersion(version);
    f.writeVersionFile(master.imagePath, master.uuid, 1, adjustments);
  }
  f.close();
  return library;
}

// One Aperture operation of a version file, brushed on through a mask where `masked`.
tests::ApertureAdjustmentSpec apertureOperation(std::string name, platform::PlistDict inputKeys, bool masked = false) {
  tests::ApertureAdjustmentSpec adjustment;
  adjustment.uuid = "ADJ-" + name;
  adjustment.name = std::move(name);
  adjustment.inputKeys = std::move(inputKeys);
  adjustment.hasMask = masked;
  return adjustment;
}

// Aperture's definition is Capture One's structure, and arrives even though Aperture's reader
// leaves the structure group as it found it; its midtone contrast has no Capture One setting and
// is named for the photo that has one.
TEST(DevelopLossReport, ApertureDefinitionArrivesInCaptureOneAndItsMidtoneContrastIsNamed) {
  tests::TemporaryFolder folder;
  const auto library = apertureLibraryOf(
      folder.path(), {{"defined",
                       {apertureOperation("RKEnhanceOperation", {{"inputDefinition", 0.25}}),
                        apertureOperation("RKShadowHighlightOperation", {{"inputMidtoneContrast", 20.0}})}},
                      {"exposed", {apertureOperation("RKExposureOperation", {{"inputEV", 0.5}})}}});
  CaptureOneCatalogCreatorOptions options("Converted", CaptureOneLibraryVersion::v23, (folder.path() / "c1").string());
  const auto outcome = convertIntoCaptureOne(CatalogHelperFactory::getCatalogHelper(library, {}), options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.result && outcome.catalogPath);
  const auto written = CatalogHelperFactory::getCatalogHelper(fs::path(*outcome.catalogPath).parent_path().string(), {});
  ASSERT_TRUE(written);
  written->load(CatalogLoadingHint::standard);
  const auto listing = catalogListing(written, {"versions"});
  const auto* versions = listing.section("versions");
  ASSERT_TRUE(versions);
  std::optional<std::string> definition;
  for (const auto& row : versions->rows)
    if (row.matchKey.find("/defined.JPG|") != std::string::npos)
      if (const auto* field = row.field("structure.definition")) definition = listingValueText(field->value);
  EXPECT_EQ(definition, "25");
  const auto names = namedUnder(*outcome.result, captureOne23(), "light.midcontrast");
  EXPECT_TRUE(namesPhoto(names, "defined.JPG", "midtone contrast 20")) << ::testing::PrintToString(names);
  EXPECT_FALSE(namesPhoto(names, "exposed.JPG")) << ::testing::PrintToString(names);
}

// Aperture's kelvin of a JPEG is a shift from Photos' neutral 5000 K: Photos holds it as that kelvin,
// which reads back as the same shift (6500 K as +15). A kelvin below 2500 is written 5000 K higher
// and the photo is named with it; the other arrives unnamed.
TEST(DevelopLossReport, ApertureKelvinOfAJpegArrivesInPhotosOrIsNamed) {
  tests::TemporaryFolder folder;
  const auto balanced = [](double kelvin) {
    return std::vector<tests::ApertureAdjustmentSpec>{apertureOperation(
        "RKWhiteBalanceOperation", {{"inputColorType", 2}, {"inputTemperature", kelvin}, {"inputTint", 5.0}})};
  };
  const auto library =
      apertureLibraryOf(folder.path() / "aperture", {{"daylight", balanced(6500)}, {"candle", balanced(2300)}});
  const auto result =
      applePhotos().convert(CatalogHelperFactory::getCatalogHelper(library, {}), folder.path() / "photos");
  ASSERT_TRUE(result);
  std::optional<fs::path> bundle;
  for (const auto& entry : fs::recursive_directory_iterator(folder.path() / "photos"))
    if (entry.path().extension() == ".photoslibrary") bundle = entry.path();
  ASSERT_TRUE(bundle);
  const auto written = NewApplePhotosCatalogHelper::make(bundle->string(), {});
  ASSERT_TRUE(written);
  written->load(CatalogLoadingHint::standard);
  const auto listing = catalogListing(written, {"versions"});
  const auto* versions = listing.section("versions");
  ASSERT_TRUE(versions);
  std::map<std::string, std::pair<std::string, std::string>> whites;
  for (const auto& row : versions->rows) {
    const auto text = [&](const char* name) {
      const auto* field = row.field(name);
      return field ? listingValueText(field->value) : std::string("(no field)");
    };
    for (const char* photo : {"daylight", "candle"})
      if (row.matchKey.find(std::string("/") + photo + ".JPG|") != std::string::npos)
        whites[photo] = {text("whiteBalance.temperature"), text("whiteBalance.tint")};
  }
  EXPECT_EQ(whites["daylight"], std::make_pair(std::string("15"), std::string("10")));
  EXPECT_EQ(whites["candle"], std::make_pair(std::string("23"), std::string("10")));
  const auto names = namedUnder(*result, applePhotos(), "whiteBalance.*");
  EXPECT_TRUE(namesPhoto(names, "candle.JPG", "white balance 2300 K")) << ::testing::PrintToString(names);
  EXPECT_FALSE(namesPhoto(names, "daylight.JPG")) << ::testing::PrintToString(names);
}

// Every destination writes a setting drawn through a mask over the whole photo: each names
// `masked`, none `plain`.
void expectNamedWhereSettingsCoverTheWholePhoto(const std::string& catalog, const fs::path& folder,
                                                const std::string& masked, const std::string& plain) {
  struct Case {
    Destination destination;
    /// What the photo's name says it loses; empty where the destination names photos alone.
    std::string words;
  };
  const std::vector<Case> cases{{lightroom(LRLibraryVersion::v12, ""), "settings applied locally"},
                                {captureOne23(), "settings applied locally"},
                                {applePhotos(), "settings applied locally"},
                                {luminarAI(), ""}};
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.destination.what);
    const auto result = c.destination.convert(CatalogHelperFactory::getCatalogHelper(catalog, {}),
                                              folder / ("out" + std::to_string(index++)));
    ASSERT_TRUE(result);
    const auto names = namedUnder(*result, c.destination, "local.*");
    EXPECT_TRUE(namesPhoto(names, masked, c.words)) << ::testing::PrintToString(names);
    EXPECT_FALSE(namesPhoto(names, plain)) << ::testing::PrintToString(names);
  }
}

// An Aperture setting brushed on through a mask is read as the photo's own, and every destination
// writes it over the whole photo: each names the brushed photo, none the one exposed throughout.
TEST(DevelopLossReport, ApertureSettingsBrushedOnAreNamedWhereTheyCoverTheWholePhoto) {
  tests::TemporaryFolder folder;
  const auto library = apertureLibraryOf(
      folder.path() / "aperture", {{"brushed", {apertureOperation("RKExposureOperation", {{"inputEV", 0.5}}, true)}},
                                   {"exposed", {apertureOperation("RKExposureOperation", {{"inputEV", 0.5}})}}});
  expectNamedWhereSettingsCoverTheWholePhoto(library, folder.path(), "brushed.JPG", "exposed.JPG");
}

// A Luminar Neo exposure drawn through a mask is read as the photo's own, as Aperture's brushed one
// is: every destination names the masked photo, none the one exposed throughout.
TEST(DevelopLossReport, LuminarNeoSettingsThroughAMaskAreNamedWhereTheyCoverTheWholePhoto) {
  tests::TemporaryFolder folder;
  const auto files = folder.path() / "Pictures";
  const auto catalog = (folder.path() / "Masks.luminarneo").string();
  {
    tests::LuminarFixture source(catalog);
    const auto path = source.addPath(source.addVolume("VOL", "/"), files.relative_path().string());
    for (const std::string name : {"masked", "exposed"}) {
      tremoline::testing::writeBytes(files / (name + ".jpg"),
                                     tremoline::testing::datedJpeg(std::nullopt, std::nullopt));
      tests::LuminarImageRow image;
      image.guid = name;
      image.fileName = name + ".jpg";
      image.pathId = path;
      image.width = 16;
      image.height = 12;
      source.addState(source.addImage(image), name + ".json", false, true);
      tests::LuminarNeoToolSpec develop;
      develop.name = "DefaultEffects";
      develop.effects["MIPLDevelopCommonEffectID"] = {{"Exposure", "0.5"}};
      if (name == "masked") develop.mask = "mask_1.png";
      tests::LuminarNeoStateSpec state;
      state.tools = {develop};
      tests::writeLuminarNeoState(folder.path().string(), name + ".json", tests::luminarNeoStateJson(state));
    }
    source.close();
  }
  expectNamedWhereSettingsCoverTheWholePhoto(catalog, folder.path(), "masked.jpg", "exposed.jpg");
}

// The items a run names under the loss of `feature` in the destination's row, sorted.
std::vector<std::string> namedUnderFeature(const CatalogCreatorResult& result, const Destination& destination,
                                           DestinationFeature feature) {
  const auto* row = DestinationCapabilities::of(destination.kind, destination.generation);
  const auto* loss = row ? row->loss(feature) : nullptr;
  EXPECT_TRUE(loss);
  if (!loss) return {};
  auto names = testing::namesReportedLost(result, *loss);
  std::sort(names.begin(), names.end());
  return names;
}

// The Photos sample library whose edited photo is Photos' own black and white: a strength, a tone,
// a neutral gamma, a grain and a colour, no channel mix.
tremoline::testing::PhotosSampleLibrary photosBlackAndWhiteLibrary(const fs::path& folder) {
  auto sample =
      tremoline::testing::buildPhotosSampleLibrary(folder, tremoline::testing::currentPhotosGenerations().back());
  tremoline::testing::writePhotosAdjustmentPlist(
      sample.package / "resources" / "renders" / sample.edited.substr(0, 1) / (sample.edited + ".plist"),
      R"({"metadata":{"masterWidth":16,"masterHeight":12,"orientation":1},"versionInfo":{},"formatVersion":1,)"
      R"("adjustments":[{"formatVersion":1,"enabled":true,"settings":{"offsetStrength":0.6,"offsetTone":0.3,)"
      R"("offsetNeutralGamma":0.1,"offsetGrain":0.2,"inputBlackAndWhite":0.45,"auto":false},)"
      R"("identifier":"SmartBlackAndWhite"}]})");
  return sample;
}

// The black-and-white fields alone of the photo held in one of `files` (Photos' own, or a copy under
// the name it was imported as), in a listing of one row.
CatalogListing blackAndWhiteOf(const CatalogHelperPtr& reader, const std::vector<std::string>& files) {
  reader->load(CatalogLoadingHint::standard);
  const auto listing = catalogListing(reader, {"versions"});
  ListingRow edited{"V", "edited|master", {}};
  for (const auto& row : listing.section("versions")->rows)
    if (std::any_of(files.begin(), files.end(),
                    [&](const std::string& file) { return row.matchKey.find("/" + file + "|") != std::string::npos; }))
      for (const auto& field : row.fields)
        if (field.name.rfind("blackAndWhite.", 0) == 0) edited.fields.push_back(field);
  CatalogListing out;
  out.sections = {{"versions", {edited}}};
  return out;
}

// The name of the file a catalog stores the master imported as `original` under (Photos names its
// copy by a uuid of its own); `original` itself where the catalog records no original name.
std::string storedFileOf(const std::string& catalog, const std::string& original) {
  const auto reader = CatalogHelperFactory::getCatalogHelper(catalog, {});
  if (!reader) return original;
  reader->load(CatalogLoadingHint::standard);
  const auto listing = catalogListing(reader, {"masters"});
  if (const auto* masters = listing.section("masters"))
    for (const auto& row : masters->rows)
      if (testing::textOf(row, "originalName") == original)
        if (const auto path = testing::textOf(row, "path")) return fs::path(*path).filename().string();
  return original;
}

// Photos' own black and white: Lightroom and Luminar turn the photo grey with untouched channels, and
// name it with what it loses.
TEST(DevelopLossReport, PhotosOwnBlackAndWhiteIsNamedWhereItBecomesAnUntouchedMix) {
  tests::TemporaryFolder folder;
  tests::ScopedTimeZone zone{"UTC"};
  const auto sample = photosBlackAndWhiteLibrary(folder.path());
  const auto reader = [&] {
    return NewApplePhotosCatalogHelper::make(sample.package.string(), CatalogHelperConfiguration{});
  };
  std::string edited;
  {
    const auto source = reader();
    source->load(CatalogLoadingHint::standard);
    const auto version = source->version(sample.edited + "-MV");
    ASSERT_TRUE(version && version->adjustments());
    const auto develop = version->adjustments()->developAdjustment();
    ASSERT_TRUE(develop && develop->bwChannelMixer.isEnabled && develop->bwChannelMixer.applePhotoColorMix);
    auto* masters = capability<HasMasters>(source.get());
    const auto master = masters ? masters->master(version->masterUuid()) : nullptr;
    ASSERT_TRUE(master && master->displayName());
    edited = *master->displayName();
  }
  struct Case {
    Destination destination;
    DestinationFeature feature;
    std::string words;
  };
  const std::string lost = "the strength, tone, neutral gamma, grain and colour of Apple Photos' black and white";
  const std::vector<Case> cases{
      {lightroom(LRLibraryVersion::v12, ""), DestinationFeature::developTools, lost},
      {lightroom(LRLibraryVersion::v9, "v9"), DestinationFeature::developTools, lost},
      {captureOne23(), DestinationFeature::developSettings, lost},
      {luminarAI(), DestinationFeature::developSettings, ""},
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.destination.what) + " " + c.destination.generation);
    const auto result = c.destination.convert(reader(), folder.path() / ("out" + std::to_string(index++)));
    ASSERT_TRUE(result);
    const auto names = namedUnderFeature(*result, c.destination, c.feature);
    EXPECT_TRUE(namesPhoto(names, edited, c.words)) << ::testing::PrintToString(names);
  }
}

// Each value of Photos' own black and white shows in the listing; Photos keeps them all, and each
// destination that reads them back otherwise declares them in its row of the capability table.
TEST(DevelopLossReport, PhotosBlackAndWhiteValuesAreKeptOrDeclaredWhereTheyReadBackOtherwise) {
  tests::TemporaryFolder folder;
  tests::ScopedTimeZone zone{"UTC"};
  const auto sample = photosBlackAndWhiteLibrary(folder.path());
  const auto reader = [&] {
    return NewApplePhotosCatalogHelper::make(sample.package.string(), CatalogHelperConfiguration{});
  };
  const auto source = blackAndWhiteOf(reader(), {sample.edited + ".jpeg"});
  EXPECT_EQ(listingText(source),
            "versions (1)\n  blackAndWhite.mix=\"untouched channels\" blackAndWhite.strength=0.6 "
            "blackAndWhite.tone=0.3 blackAndWhite.neutralGamma=0.1 blackAndWhite.grain=0.2 "
            "blackAndWhite.color=0.45\n");
  // The writers copy the file under the name it was imported as.
  std::string copy;
  {
    const auto library = reader();
    library->load(CatalogLoadingHint::standard);
    auto* masters = capability<HasMasters>(library.get());
    const auto master = masters ? masters->master(sample.edited) : nullptr;
    ASSERT_TRUE(master && master->displayName());
    copy = *master->displayName();
  }
  struct Case {
    const char* what;
    CatalogType kind;
    std::string generation;
    // Converts into the folder; the path the written catalog opens at.
    std::function<std::string(const fs::path&)> convert;
    bool keeps = false;
  };
  const std::vector<Case> cases{
      {"Lightroom", CatalogType::lightroom(), "",
       [&](const fs::path& out) {
         LightroomCatalogCreatorOptions options("Converted", LRLibraryVersion::v12, out.string());
         return convertIntoLightroom(reader(), options).catalogPath.value_or("");
       }},
      {"Capture One", CatalogType::captureOne(), "v23",
       [&](const fs::path& out) {
         CaptureOneCatalogCreatorOptions options("Converted", CaptureOneLibraryVersion::v23, out.string());
         const auto path = convertIntoCaptureOne(reader(), options).catalogPath;
         return path ? fs::path(*path).parent_path().string() : std::string();
       }},
      {"Luminar AI", CatalogType::luminarAI(), "",
       [&](const fs::path& out) {
         LuminarCatalogCreatorOptions options("Converted", out.string());
         options.appVersion = LuminarAppVersion::luminarAI;
         return convertIntoLuminar(reader(), options).catalogPath.value_or("");
       }},
      {"Apple Photos", CatalogType::newApplePhotos(), "",
       [&](const fs::path& out) {
         if (!applePhotos().convert(reader(), out)) return std::string();
         return (out / "Converted" / "Converted.photoslibrary").string();
       },
       true},
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto path = c.convert(folder.path() / ("back" + std::to_string(index++)));
    ASSERT_FALSE(path.empty());
    const auto written =
        blackAndWhiteOf(CatalogHelperFactory::getCatalogHelper(path, {}), {copy, storedFileOf(path, copy)});
    const auto differences = testing::listingDifferences(source, written);
    if (c.keeps) {
      EXPECT_EQ(listingText(written), listingText(source));
      continue;
    }
    EXPECT_FALSE(differences.empty()) << "the black and white read back as it was";
    for (const auto& difference :
         testing::unexpectedDifferences(differences, testing::capabilityLosses(c.kind, c.generation)))
      ADD_FAILURE() << difference.text();
  }
}

// The name of the preset a photo was developed with: Lightroom, Photos and Luminar write none, and
// name each photo developed with one, with the preset, as they do the tools they write no setting
// for; a photo without a preset is not named.
TEST(DevelopLossReport, ThePresetAPhotoWasDevelopedWithIsNamedWhereItIsNotWritten) {
  tests::TemporaryFolder folder;
  const auto presets = testing::buildPresetLightroomCatalog(folder.path() / "source");
  const std::string kyoto = "\xE4\xBA\xAC\xE9\x83\xBD.jpg";
  int index = 0;
  for (const auto& destination :
       {lightroom(LRLibraryVersion::v12, ""), lightroom(LRLibraryVersion::v9, "v9"), applePhotos(), luminarAI()}) {
    SCOPED_TRACE(std::string(destination.what) + " " + destination.generation);
    const auto result =
        destination.convert(lightroomReader(presets.catalog), folder.path() / ("out" + std::to_string(index++)));
    ASSERT_TRUE(result);
    const auto names = namedUnder(*result, destination, "preset.*");
    // Luminar names the photos alone.
    const bool words = destination.kind.rawValue() != CatalogType::luminarAI().rawValue();
    EXPECT_TRUE(namesPhoto(names, kyoto, words ? "preset Vivid" : "")) << ::testing::PrintToString(names);
    EXPECT_TRUE(namesPhoto(names, kyoto + " (Warm)", words ? "preset Vivid" : "")) << ::testing::PrintToString(names);
    EXPECT_FALSE(namesPhoto(names, "IMG_0003.jpg")) << ::testing::PrintToString(names);
  }
}

// A Capture One style is the preset of the variant it was applied to: the destinations that keep no
// preset name name the styled photo with its style, and not the other; Capture One itself too, as
// its writer makes styles of Lightroom presets only.
TEST(DevelopLossReport, TheStyleAVariantWasDevelopedWithIsNamedWhereItIsNotWritten) {
  tests::TemporaryFolder folder;
  tremoline::testing::CaptureOneFixture f(folder.path(), "Styles", 1600);
  const auto managed = f.addLocation("/Users/anna/Pictures/Styles.cocatalog", "Originals", true, std::nullopt);
  for (const std::string name : {"styled", "plain"}) {
    tremoline::testing::writeBytes(f.documentPath() / "Originals" / (name + ".jpg"),
                                   tremoline::testing::datedJpeg(std::nullopt, std::nullopt));
    tremoline::testing::C1Image image;
    image.fileName = name + ".jpg";
    image.location = managed;
    tremoline::testing::C1Variant variant("V-" + name);
    variant.exposure = 0.5;
    const auto key = f.addVariant(f.addImage(image), variant);
    if (name != "styled") continue;
    f.db().execute(
        "INSERT INTO ZVARIANTLAYER (Z_PK, Z_ENT, ZVARIANT, ZNAME, ZSTYLESOURCE) SELECT MAX(Z_PK) + 1, 19, ?, "
        "'Film Look', 'Styles' FROM ZVARIANTLAYER",
        {key});
  }
  f.close();
  int index = 0;
  for (const auto& destination : {lightroom(LRLibraryVersion::v12, ""), applePhotos(), luminarAI(), captureOne23()}) {
    SCOPED_TRACE(destination.what);
    const auto result = destination.convert(CatalogHelperFactory::getCatalogHelper(f.documentPath().string(), {}),
                                            folder.path() / ("out" + std::to_string(index++)));
    ASSERT_TRUE(result);
    const auto names = namedUnder(*result, destination, "preset.*");
    const bool words = destination.kind.rawValue() != CatalogType::luminarAI().rawValue();
    EXPECT_TRUE(namesPhoto(names, "styled.jpg", words ? "preset Film Look" : "")) << ::testing::PrintToString(names);
    EXPECT_FALSE(namesPhoto(names, "plain.jpg")) << ::testing::PrintToString(names);
  }
}

// A Capture One variant shows the name of a preset only as a style applied to it: without that
// style the photo is named with its preset, and with a style made but not applied the keyword that
// keeps the name is said. A preset missing from the presets folder makes no style whatever the
// option.
TEST(DevelopLossReport, CaptureOneNamesThePresetsNoAppliedStyleKeeps) {
  tests::TemporaryFolder folder;
  const auto presets = testing::buildPresetLightroomCatalog(folder.path() / "source");
  const std::string kyoto = "\xE4\xBA\xAC\xE9\x83\xBD.jpg";
  const std::string cafe = "Cafe\xCC\x81.jpg";
  const struct {
    const char* name;
    PresetsConversionType rule;
    /// What the version developed with the installed preset is named with; none: not named.
    std::optional<std::string> installed;
  } cases[] = {
      {"never", PresetsConversionType::Never, "preset Vivid"},
      {"tag", PresetsConversionType::ConvertAndTag, "preset Vivid, kept as a keyword"},
      {"apply", PresetsConversionType::ConvertAndApply, std::nullopt},
  };
  const auto destination = captureOne23();
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto out = folder.path() / ("out" + std::to_string(index++));
    CaptureOneCatalogCreatorOptions options("Converted", CaptureOneLibraryVersion::v23, out.string());
    options._presetConversionType = c.rule;
    options.lightroomPresetsFolder = presets.presets;
    const auto outcome = convertIntoCaptureOne(lightroomReader(presets.catalog), options);
    ASSERT_FALSE(outcome.error);
    ASSERT_TRUE(outcome.result && outcome.catalogPath);
    const auto names = namedUnder(*outcome.result, destination, "preset.*");
    for (const auto& photo : {kyoto, kyoto + " (Warm)"}) {
      if (c.installed)
        EXPECT_TRUE(namesPhoto(names, photo, *c.installed)) << photo << " " << ::testing::PrintToString(names);
      else
        EXPECT_FALSE(namesPhoto(names, photo)) << photo << " " << ::testing::PrintToString(names);
    }
    EXPECT_TRUE(namesPhoto(names, cafe, "preset Gone")) << ::testing::PrintToString(names);
    EXPECT_FALSE(namesPhoto(names, cafe, "kept as a keyword")) << ::testing::PrintToString(names);
    EXPECT_FALSE(namesPhoto(names, "IMG_0003.jpg")) << ::testing::PrintToString(names);
    // The name a style does not keep stays as a keyword once the presets are converted.
    core::db::Database db(*outcome.catalogPath);
    EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM ZKEYWORD WHERE ZNAME = 'Vivid'"),
              c.rule == PresetsConversionType::Never ? 0 : 1);
  }
}

}  // namespace
}  // namespace tremoline::kit
