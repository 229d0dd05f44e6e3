/*
 * Runs Aperture edits through the reading path: fixtures write a library into a temporary folder,
 * ApertureCatalogHelper loads it, and the tests look at the adjustments of a version found by its
 * uuid. Edits reach a version by two routes, a version property list or rows of the database, and
 * the two skip options cut different parts of that reading. One test carries the result on into a
 * Lightroom catalog and reads it back. The last tests do without a library and hand archives and
 * operation dictionaries straight to the decoder, including some it must refuse.
 */
#include "kit/aperture/aperture_adjustments.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "kit/aperture/aperture_catalog_helper.h"
#include "kit/lightroom/creator/lightroom_catalog_creator.h"
#include "kit/lightroom/lightroom_catalog_helper.h"
#include "kit/reader/catalog_helper_factory.h"
#include "platform/plist/keyed_archive.h"
#include "platform/plist/plist.h"
#include "support/image_fixtures.h"
#include "support/kit/aperture/aperture_fixture.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;
using platform::PlistArray;
using platform::PlistDict;
using tests::ApertureAdjustmentSpec;
using tests::apertureControlPoint;
using tests::ApertureFixture;
using tests::ApertureMasterRow;
using tests::ApertureVersionSpec;

// The uuid is built before name is moved from; the other way round it would read a moved-from
// string. Two entries of the same operation get the same uuid. isEnabled has three states: true,
// false, and nullopt for an entry stored without a flag.
ApertureAdjustmentSpec adjustment(std::string name, PlistDict inputKeys, std::optional<bool> isEnabled = true) {
  ApertureAdjustmentSpec s;
  s.uuid = "ADJ-" + name;
  s.name = std::move(name);
  s.inputKeys = std::move(inputKeys);
  s.isEnabled = isEnabled;
  return s;
}

// A library of two masters with edits: "M-MANAGED" (a managed JPEG whose version keeps its edits in
// its version property list) and "M-REF" (a referenced raw file on a volume, whose edits are rows
// of the library database).
class ApertureAdjustments : public ::testing::Test {
 protected:
  // Runs before each test, so each one starts with its own library. A master has to be added
  // before its version, because the version needs the id that addMaster returns.
  void SetUp() override {
    ApertureFixture f(folder.path().string(), "Aperture Library");
    library = f.libraryPath();
    f.addImportGroup("IMPORT-1", "2013-05-11 @ 11:00:00 PM", 390000000);
    f.addVolume("VOL-1", "Photo Disk");

    ApertureMasterRow managed;
    managed.uuid = "M-MANAGED";
    managed.imagePath = "2013/05/11/20130511-230000/Þingvellir 雪.JPG";
    managed.name = "Þingvellir 雪";
    const auto managedId = f.addMaster(managed);
    const auto bytes = *::tremoline::testing::sceneImage(64, 48).jpegData(0.8);
    f.writeMasterFile(managed.imagePath, std::string(bytes.begin(), bytes.end()));
    ApertureVersionSpec v1;
    v1.uuid = "V-MANAGED";
    v1.masterId = managedId;
    v1.masterUuid = managed.uuid;
    f.addVersion(v1);

    auto exposure =
        adjustment("RKExposureOperation",
                   {{"inputEV", 1.25}, {"inputBrightness", 0.75}, {"inputRecoveryEV", 0.75}, {"inputBias", -250.0}});
    // A mask does not keep the entry out of the develop values: the exposure of 1.25 still
    // arrives, and the stack reports the local use through a separate flag.
    exposure.hasMask = true;
    // Aperture writes the entry's flag as a value: false is off.
    auto sharpen = adjustment("RKSharpenOperation", {{"inputIntensity", 0.9}, {"inputRadius", 2.0}}, false);
    sharpen.hasMask = true;
    auto vignette = adjustment("RKVignetteOperation", {{"inputIntensity", 1.0}, {"inputRadius", 2.0}}, false);
    // The last point lies outside the unit square on both axes, and only the red channel is
    // stored, so one entry covers both the limiting of points and the fallback for channels
    // without any.
    auto curves = adjustment(
        "RKCurvesOperation",
        {{"redCurvePoints",
          PlistArray{apertureControlPoint(0, 0.1), apertureControlPoint(0.5, 0.6), apertureControlPoint(1.2, -0.3)}}});
    auto enhance = adjustment(
        "RKEnhanceOperation",
        {{"inputSaturation", 1.5}, {"inputDefinition", 3.0}, {"inputContrast", 0.1}, {"inputWhiteVOffset", 0.02}});
    auto shadows = adjustment("RKShadowHighlightOperation",
                              {{"inputShadowAmount", 250.0}, {"inputHighlightAmount", 30.0}}, std::nullopt);
    auto balance = adjustment(
        "RKWhiteBalanceOperation",
        {{"inputColorType", 1}, {"inputFaceWarmth", 0.4}, {"inputFaceColor", tests::apertureColor(0.8, 0.6, 0.5)}});
    // One spot is stored here, and the red-eye adjustment later reports a spotCount of 1.
    auto noSpots =
        adjustment("RKRedEyeOperation",
                   {{"inputSpots", PlistArray{PlistDict{{"$class", "DGRedEyeSpot"}, {"DGRedEyeSpot_radius", 4.0}}}}});
    // An entry without its name cannot be read; the others still are.
    auto nameless = adjustment("", {{"inputEV", 3.0}});
    f.writeVersionFile(managed.imagePath, managed.uuid, 1,
                       {exposure, sharpen, vignette, curves, enhance, shadows, balance, noSpots});
    // The builder cannot write an entry without a name; patch one in.
    const auto file = fs::path(library) / "Database/Versions/2013/05/11/20130511-230000/M-MANAGED/Version-1.apversion";
    // The file written above is read whole, gets one more element behind its eight good entries
    // and is written back over itself. This has to come after writeVersionFile, which creates the
    // file and its RKImageAdjustments array.
    auto plist = platform::Plist::read(file);
    (*(*plist.dict())["RKImageAdjustments"].array())
        .push_back(PlistDict{
            {"data", tests::apertureAdjustmentArchive(nameless)}, {"uuid", "X"}, {"modelId", 9}, {"adjIndex", 9}});
    platform::Plist::write(plist, file, platform::PlistFormat::binary);

    // No picture is written for this master, unlike the managed one, so its edits have to arrive
    // from the database rows with no image file at hand.
    ApertureMasterRow raw;
    raw.uuid = "M-REF";
    raw.imagePath = "Photos/2013/IMG_0002.NEF";
    raw.subtype = "RAWST";
    raw.fileIsReference = true;
    raw.fileVolumeUuid = "VOL-1";
    const auto rawId = f.addMaster(raw);
    ApertureVersionSpec v2;
    v2.uuid = "V-REF";
    v2.masterId = rawId;
    v2.masterUuid = raw.uuid;
    // This size comes back twice in the results, as the stack's original image size and as the
    // originalSize of the crop, whose own entry does not store it.
    v2.masterWidth = 6000;
    v2.masterHeight = 4000;
    f.addVersion(v2);
    // This version gets two exposure entries, this one switched off and a refused one at the end.
    // Neither may write anything, so an exposure of 2.0 in the result would mean that the flag was
    // ignored.
    f.addAdjustment("V-REF", adjustment("RKExposureOperation", {{"inputEV", 2.0}}, false));
    f.addAdjustment("V-REF", adjustment("RKStraightenCropOperation", {{"inputRotation", 2.5}}, false));
    f.addAdjustment("V-REF", adjustment("RKCropOperation", {{"inputXOrigin", 100.0},
                                                            {"inputYOrigin", 200.0},
                                                            {"inputWidth", 3000.0},
                                                            {"inputHeight", 2000.0}}));
    f.addAdjustment("V-REF", adjustment("RKRawDecodeOperation", {{"inputBoostAmount", 1.0}}));
    // A curve operation without points keeps the identity curve.
    f.addAdjustment("V-REF", adjustment("RKCurvesOperation", {}));
    // An archive naming a class Aperture never writes is refused; that entry alone is lost.
    ApertureAdjustmentSpec foreign = adjustment("RKExposureOperation", {});
    // The foreign class sits inside inputKeys as the value of a parameter, not at the root, so the
    // check on class names has to reach nested objects.
    foreign.inputKeys = {{"inputEV", PlistDict{{"$class", "NSWindow"}}}};
    f.addAdjustment("V-REF", foreign);
  }

  // Opens the library afresh on each call and returns a stack that outlives the reader it came
  // from. Null can mean no reader, no such version or a version without edits; the first two also
  // record a failure, the last does not. EXPECT is used because the ASSERT macros return without a
  // value and do not compile in a function that returns one.
  std::shared_ptr<const ImageAdjustmentStack> stackOf(const std::string& versionUuid) {
    auto reader = ApertureCatalogHelper::make(library, {});
    EXPECT_TRUE(reader && reader->load(CatalogLoadingHint::standard));
    if (!reader) return nullptr;
    const auto version = reader->version(versionUuid);
    EXPECT_TRUE(version);
    return version ? version->adjustments() : nullptr;
  }

  // A member and not a local of SetUp, so that the library is still on disk while the test body
  // runs.
  tests::TemporaryFolder folder;
  std::string library;
};

// ASSERT leaves only this helper, so the calling test goes on after a failure. The size is checked
// before the loop because the loop runs to the expected length and would otherwise index past the
// end of a shorter curve. The streamed i names the point that differs.
void expectCurve(const std::optional<Curve>& curve, std::vector<std::pair<double, double>> points) {
  ASSERT_TRUE(curve);
  ASSERT_EQ(curve->size(), points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    EXPECT_DOUBLE_EQ((*curve)[i]->x(), points[i].first) << i;
    EXPECT_DOUBLE_EQ((*curve)[i]->y(), points[i].second) << i;
  }
}

TEST_F(ApertureAdjustments, VersionFileEditsArriveTranslatedAndClamped) {
  const auto stack = stackOf("V-MANAGED");
  ASSERT_TRUE(stack);
  const auto develop = stack->developAdjustment();
  ASSERT_TRUE(develop);
  EXPECT_EQ(develop->light.exposure, 1.25);
  EXPECT_EQ(develop->light.brightness, 100.0);
  EXPECT_EQ(develop->light.whites, 50.0);
  // The bias of -250 stops at -100, so values are limited at the lower end as well as at the upper
  // one.
  EXPECT_EQ(develop->light.blacks, -100.0);
  EXPECT_EQ(develop->light.contrast, 20.0);
  // Scales differ by parameter: a saturation of 1.5 gives 50, as (1.5 - 1) * 100 does, while a
  // definition of 3.0 counts as 300 before it is cut to 100.
  EXPECT_EQ(develop->color.saturation, 50.0);
  EXPECT_EQ(develop->structure.definition, 100.0) << "300 clamped";
  EXPECT_EQ(develop->light.shadows, 100.0) << "250 clamped; an entry without a flag is on";
  EXPECT_EQ(develop->light.highlights, 30.0);
  EXPECT_TRUE(stack->hasStandardAdjustmentsAppliedLocally()) << "the masked exposure";
  EXPECT_TRUE(stack->hasNonSupportedAdjustments()) << "colour offsets";

  // Points outside the unit square come back onto its edge; a curve not stored is the identity.
  EXPECT_TRUE(develop->curves.isEnabled);
  // Each axis is limited on its own: in (1.2, -0.3) the 1.2 becomes 1 and the -0.3 becomes 0.
  // Points already inside pass through unchanged.
  expectCurve(develop->curves.redCurve, {{0, 0.1}, {0.5, 0.6}, {1, 0}});
  expectCurve(develop->curves.rgbCurve, {{0, 0}, {1, 1}});

  const auto& wb = develop->color.wb;
  // The balance entry's inputColorType of 1 leads to this model, and the warmth and model colour
  // below are the stored face values.
  EXPECT_EQ(wb.wbModel(), WBModel::ApertureSkinTones);
  EXPECT_EQ(wb.skinWarmth(), 0.4);
  ASSERT_TRUE(wb.modelColor);
  EXPECT_DOUBLE_EQ(wb.modelColor->red, 0.8);
  EXPECT_EQ(wb.whiteBalance, WhiteBalance::custom);

  const auto redEye = stack->redEyeAdjustment();
  ASSERT_TRUE(redEye);
  EXPECT_EQ(redEye->spotCount, 1);
}

TEST_F(ApertureAdjustments, AnEntrySwitchedOffInTheVersionFileStaysOff) {
  const auto stack = stackOf("V-MANAGED");
  ASSERT_TRUE(stack);
  const auto develop = stack->developAdjustment();
  ASSERT_TRUE(develop);
  EXPECT_FALSE(develop->details.isEnabled);
  EXPECT_FALSE(develop->details.sharpening) << "a disabled sharpen writes nothing";
  // Unlike the sharpen entry, a vignette that is switched off still has its values translated and
  // kept. Code that uses the amount must therefore look at isEnabled first.
  ASSERT_TRUE(develop->vignetting);
  EXPECT_FALSE(develop->vignetting->isEnabled);
  EXPECT_EQ(develop->vignetting->amount, -60.0);
  EXPECT_EQ(develop->vignetting->midpoint, 50.0);
  EXPECT_EQ(develop->vignetting->feather, 60.0);
}

TEST_F(ApertureAdjustments, ReferencedMastersTakeTheirEditsFromTheDatabase) {
  const auto stack = stackOf("V-REF");
  ASSERT_TRUE(stack);
  EXPECT_TRUE(stack->originalImageIsRaw());
  EXPECT_EQ(stack->originalImageSize().width, 6000);
  const auto develop = stack->developAdjustment();
  ASSERT_TRUE(develop);
  EXPECT_FALSE(develop->light.exposure) << "the row switched off, and the refused archive, write nothing";
  const auto straighten = stack->straightenAdjustment();
  ASSERT_TRUE(straighten) << "geometry is kept when switched off";
  // The sign turns over on the way in: 2.5 in the library is a rotation of -2.5 here.
  EXPECT_EQ(straighten->rotation, -2.5);
  const auto crop = stack->cropAdjustment();
  ASSERT_TRUE(crop);
  // Origin and size pass through unscaled, in pixels of the 6000 by 4000 original.
  EXPECT_EQ(crop->newSize.width, 3000);
  EXPECT_EQ(crop->origin.y, 200);
  EXPECT_EQ(crop->originalSize.height, 4000);
  ASSERT_TRUE(stack->rawDecodeAdjustment());
  EXPECT_EQ(stack->rawDecodeAdjustment()->boostAmount, 1);
  expectCurve(develop->curves.blueCurve, {{0, 0}, {1, 1}});
  // A curve that holds just the two identity points is present but does not count as custom.
  EXPECT_FALSE(develop->curves.hasCustomCurves());
}

TEST_F(ApertureAdjustments, SkippingAdjustmentsSkipsOnlyTheDatabase) {
  const CatalogHelperConfiguration configuration{
      CatalogHelperConfigurationOption(CatalogHelperConfigurationOption::Case::skipReadAdjustments)};
  auto reader = ApertureCatalogHelper::make(library, configuration);
  ASSERT_TRUE(reader && reader->load(CatalogLoadingHint::standard));
  // Both versions must exist before they are dereferenced; this also shows that the option drops
  // edits and not versions.
  ASSERT_TRUE(reader->version("V-MANAGED") && reader->version("V-REF"));
  EXPECT_TRUE(reader->version("V-MANAGED")->adjustments());
  // With its rows left unread the version has no stack at all, not an empty one. V-MANAGED keeps
  // its stack because its edits lie in the version file.
  EXPECT_FALSE(reader->version("V-REF")->adjustments());
}

// A round trip: the Aperture library is converted, and the new catalog is then opened with the
// Lightroom reader, so the values checked have been through both the writing and the reading side.
TEST_F(ApertureAdjustments, DevelopSettingsArriveInLightroom) {
  LightroomCatalogCreatorOptions options("Aperture Library", LRLibraryVersion::v12, (folder.path() / "lr").string());
  const auto outcome = convertIntoLightroom(CatalogHelperFactory::getCatalogHelper(library, {}), options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.catalogPath);
  auto written = LightroomCatalogHelper::make(*outcome.catalogPath, {});
  ASSERT_TRUE(written);
  written->load(CatalogLoadingHint::standard);
  // The version is found in the Lightroom catalog under the uuid it had in Aperture, so the
  // conversion has to keep it.
  const auto version = written->version("V-MANAGED");
  ASSERT_TRUE(version && version->adjustments());
  const auto develop = version->adjustments()->developAdjustment();
  ASSERT_TRUE(develop);
  ASSERT_TRUE(develop->light.exposure);
  // The tolerance leaves room for rounding on the way through the other catalog; the tests that
  // read Aperture directly compare this value exactly.
  EXPECT_NEAR(*develop->light.exposure, 1.25, 0.01);
  ASSERT_TRUE(develop->color.saturation);
  EXPECT_NEAR(*develop->color.saturation, 50, 0.5);
}

// Raw masters whose files carry the camera's white balance in their EXIF block: "M-FILE" keeps its
// edits in a version file, "M-ROWS" in database rows; "M-JPEG" is no raw file; "M-ODD" records a
// white-balance code the standard does not define.
class ApertureCameraWhiteBalance : public ::testing::Test {
 protected:
  // Every master gets the same JPEG bytes with its own EXIF fields, even those named NEF. What
  // makes a master raw here is therefore its subtype, not the content of its file.
  void SetUp() override {
    ApertureFixture f(folder.path().string(), "Raw Library");
    library = f.libraryPath();
    f.addImportGroup("IMPORT-1", "2013-05-11 @ 11:00:00 PM", 390000000);
    const auto jpeg = *::tremoline::testing::sceneImage(32, 24).jpegData(0.8);
    struct Master {
      const char* uuid;
      const char* path;
      const char* subtype;
      std::uint16_t whiteBalance;
      bool versionFile;
    };
    for (const auto& m : {Master{"M-FILE", "2013/05/11/東京/IMG_0001.NEF", "RAWST", 1, true},
                          Master{"M-ROWS", "2013/05/11/東京/IMG_0002.NEF", "RAWST", 0, false},
                          Master{"M-JPEG", "2013/05/11/東京/IMG_0003.JPG", "JPGST", 1, false},
                          Master{"M-ODD", "2013/05/11/東京/IMG_0004.NEF", "RAWST", 7, false}}) {
      ApertureMasterRow master;
      master.uuid = m.uuid;
      master.imagePath = m.path;
      master.subtype = std::string(m.subtype);
      const auto id = f.addMaster(master);
      ::tremoline::testing::ExifFields fields;
      fields.whiteBalance = m.whiteBalance;
      // The same light source goes into all four files, so a test can tell an unreadable mode from
      // a file that was not opened.
      fields.lightSource = 3;  // tungsten
      const auto bytes = ::tremoline::testing::withExifFields(jpeg, fields);
      f.writeMasterFile(master.imagePath, std::string(bytes.begin(), bytes.end()));
      ApertureVersionSpec version;
      // m.uuid is a char pointer, so adding 1 skips its first letter: "M-FILE" gives "-FILE", and
      // the version becomes "V-FILE".
      version.uuid = std::string("V") + (m.uuid + 1);
      version.masterId = id;
      version.masterUuid = m.uuid;
      f.addVersion(version);
      // cameraWB() gives nullopt for a version without a develop adjustment, so each version gets
      // one plain exposure.
      const auto exposure = adjustment("RKExposureOperation", {{"inputEV", 0.5}});
      if (m.versionFile) {
        // The version file is filed under the master's uuid, while a database row below hangs on
        // the version's uuid; the two are not interchangeable.
        f.writeVersionFile(master.imagePath, m.uuid, 1, {exposure});
      } else {
        f.addAdjustment(version.uuid, exposure);
      }
    }
  }

  // An empty result means that the reader, the version, its stack or its develop adjustment is
  // missing. A result whose fields are empty means that the version has edits but got no camera
  // values, which is why the tests assert on the outer optional before they look inside.
  std::optional<PhotoDevelopmentAdjustment::CameraWB> cameraWB(const std::string& versionUuid,
                                                               const CatalogHelperConfiguration& configuration = {}) {
    auto reader = ApertureCatalogHelper::make(library, configuration);
    EXPECT_TRUE(reader && reader->load(CatalogLoadingHint::standard));
    const auto version = reader ? reader->version(versionUuid) : nullptr;
    if (!version || !version->adjustments() || !version->adjustments()->developAdjustment()) return std::nullopt;
    return version->adjustments()->developAdjustment()->cameraWB;
  }

  tests::TemporaryFolder folder;
  std::string library;
};

TEST_F(ApertureCameraWhiteBalance, RawVersionsGetTheModeAndLightOfTheirFile) {
  const auto fromFile = cameraWB("V-FILE");
  ASSERT_TRUE(fromFile);
  EXPECT_EQ(fromFile->cameraWB, EXIF::EXIFWhiteBalance::Manual);
  EXPECT_EQ(fromFile->lightSource, EXIF::EXIFLightSource::Tungsten);
  const auto fromRows = cameraWB("V-ROWS");
  ASSERT_TRUE(fromRows);
  // Code 0 is a real value, Auto, and must not be taken for a missing one.
  EXPECT_EQ(fromRows->cameraWB, EXIF::EXIFWhiteBalance::Auto);
  EXPECT_EQ(fromRows->lightSource, EXIF::EXIFLightSource::Tungsten);
  const auto odd = cameraWB("V-ODD");
  ASSERT_TRUE(odd);
  EXPECT_FALSE(odd->cameraWB) << "a code the standard does not define is no mode";
  EXPECT_EQ(odd->lightSource, EXIF::EXIFLightSource::Tungsten) << "and costs nothing else";
  // This file carries mode 1 and light 3 just as M-FILE does, so the empty fields come from not
  // using the file and not from a file without data.
  const auto jpeg = cameraWB("V-JPEG");
  ASSERT_TRUE(jpeg);
  EXPECT_FALSE(jpeg->cameraWB) << "only raw masters are opened for it";
  EXPECT_FALSE(jpeg->lightSource);
}

TEST_F(ApertureCameraWhiteBalance, SkippingMetadataFromDiskSparesOnlyVersionsWithAFile) {
  const CatalogHelperConfiguration configuration{
      CatalogHelperConfigurationOption(CatalogHelperConfigurationOption::Case::skipReadMetadataFromDisk)};
  const auto fromFile = cameraWB("V-FILE", configuration);
  // The version file with the edits is still read under this option; it is the mode from the
  // photo's EXIF block that is missing.
  ASSERT_TRUE(fromFile);
  EXPECT_FALSE(fromFile->cameraWB);
  const auto fromRows = cameraWB("V-ROWS", configuration);
  ASSERT_TRUE(fromRows);
  EXPECT_EQ(fromRows->cameraWB, EXIF::EXIFWhiteBalance::Auto) << "the database's entries still open the file";
}

TEST(ApertureArchive, ControlPointsAndRetouchObjectsDecodeOthersAreRefused) {
  const auto archive = [](const PlistDict& inputKeys) {
    return platform::KeyedArchive::encodeToBytes({{"root", PlistDict{{"inputKeys", inputKeys}}}});
  };
  const PlistDict retouch{
      {"inputStrokes", PlistArray{PlistDict{{"$class", "RKMutableRetouchBrushStroke"}}}},
      {"inputSpots", PlistArray{PlistDict{{"$class", "DGiPhotoAutoRedEyeSpot"}, {"DGiPhotoAutoRedEyeSpot_eyeIndex", 1}},
                                PlistDict{{"$class", "DGMutableSpotPatchSpot"}}}}};
  const auto decoded = decodeApertureAdjustmentArchive(archive(retouch), "retouch");
  ASSERT_TRUE(decoded);
  // The archive holds no "enabled" key, and an operation without one counts as on.
  const ApertureImageAdjustmentOperation op(*decoded);
  EXPECT_TRUE(op.isEnabled);
  EXPECT_EQ(op.count("inputSpots"), 2u);
  // The decoder throws for the whole archive. In a library that costs just the one entry, as the
  // refused exposure of V-REF shows.
  EXPECT_THROW(decodeApertureAdjustmentArchive(archive({{"x", PlistDict{{"$class", "NSWindow"}}}}), "foreign"),
               platform::PlistError);
  // The first eight bytes are the signature of a binary property list, so the data looks right at
  // its start and has to be refused for what follows.
  const std::vector<std::uint8_t> garbage = {'b', 'p', 'l', 'i', 's', 't', '0', '0', 1, 2, 3};
  EXPECT_THROW(decodeApertureAdjustmentArchive(garbage, "garbage"), platform::PlistError);
}

TEST(ApertureArchive, ParametersReadWithTheirDefaults) {
  // The flip and integer rules, the white-balance defaults and the archive's own flag.
  const ApertureImageAdjustmentOperation empty(PlistDict{{"enabled", false}});
  EXPECT_FALSE(empty.isEnabled);
  EXPECT_EQ(empty.number("inputTemperature", 5000), 5000);
  // A missing colour falls back to opaque red, whereas number() takes its fallback from the
  // caller.
  EXPECT_EQ(empty.color("inputFaceColor"), (core::RGBAComponents{1, 0, 0, 1}));
  const ApertureImageAdjustmentOperation raw(PlistDict{{"inputKeys", PlistDict{{"inputBoostAmount", 0.7}}}});
  // 0.7 is not cut to 0 but gives no value. A stored 1.0 does count as whole: the raw decode entry
  // of V-REF reads as 1.
  EXPECT_FALSE(raw.integer("inputBoostAmount")) << "not a whole number";

  struct Case {
    std::optional<std::int64_t> flipType;
    FlipType expected;
  };
  // A missing type means the same as 0, a horizontal flip, while a number outside 0 to 2 becomes
  // noFlip. The flip is switched off in each case and must still reach the stack with its type.
  for (const auto& c : {Case{std::nullopt, FlipType::FlipHorizontal}, Case{0, FlipType::FlipHorizontal},
                        Case{1, FlipType::FlipVertical}, Case{2, FlipType::FlipBoth}, Case{3, FlipType::noFlip},
                        Case{-1, FlipType::noFlip}}) {
    PlistDict keys;
    if (c.flipType) keys["inputFlipType"] = *c.flipType;
    ApertureImageAdjustmentData flip("RKFlipOperation", "F", 1, 0, PlistDict{{"inputKeys", keys}, {"enabled", false}},
                                     false);
    // A new stack for each case, so that a flip left by the previous one cannot satisfy the check.
    ApertureImageAdjustmentStack stack(false, 0, 0, {100, 100});
    flip.update(stack);
    ASSERT_TRUE(stack.flipAdjustment());
    // 99 only labels the case without a type in a failure message; no case uses it as a value.
    EXPECT_EQ(stack.flipAdjustment()->type, c.expected) << c.flipType.value_or(99);
    EXPECT_FALSE(stack.flipAdjustment()->isEnabled);
  }
}

}  // namespace
}  // namespace tremoline::kit
