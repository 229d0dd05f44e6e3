// The levels, vignetting and colour-correction texts the writer stores in a layer, and what the
// reader makes of them again.

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/adjustments/color_mix.h"
#include "kit/adjustments/stored_image_adjustment_stack.h"
#include "kit/captureone/captureone_adjustments.h"
#include "kit/captureone/tasks/captureone_develop_settings.h"
#include "kit/luminar/luminar_catalog_helper.h"
#include "support/kit/engine/blank_definitions.h"
#include "support/kit/luminar/luminar_fixture.h"
#include "support/kit/luminar/luminar_state_fixture.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

LevelsDevelopmentAdjustment::Channel channel(double low, double mid, double high, double outLow, double outHigh) {
  LevelsDevelopmentAdjustment::Channel c;
  c.low = {low, outLow};
  c.mid = {mid, (outLow + outHigh) / 2};
  c.high = {high, outHigh};
  c.shadow = {(low + mid) / 2, (outLow + c.mid.dest) / 2};
  c.highlight = {(high + mid) / 2, (outHigh + c.mid.dest) / 2};
  return c;
}

TEST(CaptureOneLevelsWriter, FourSixDecimalNumbersAndTheMidtoneRelativeToTheInputRange) {
  LevelsDevelopmentAdjustment levels(CatalogType::lightroom());
  levels.isEnabled = true;
  levels.redChannel = channel(0, 128.0 / 255, 1, 0, 1);
  levels.greenChannel = channel(0, 0.25, 1, 0, 1);
  levels.blueChannel = channel(0.1, 0.7, 0.9, 0.2, 0.6);
  levels.luminanceChannel = channel(0.5, 0.5, 0.5, 0, 1);  // no input range
  const auto texts = captureOneLevels(levels);
  EXPECT_EQ(texts.shadow, "0.000000;0.000000;0.100000;0.500000");
  EXPECT_EQ(texts.highlight, "1.000000;1.000000;0.900000;0.500000");
  EXPECT_EQ(texts.targetShadow, "0.000000;0.000000;0.200000;0.000000");
  EXPECT_EQ(texts.targetHighlight, "1.000000;1.000000;0.600000;1.000000");
  EXPECT_EQ(texts.midtone, "0.003922;-0.500000;0.500000;0.000000");
  EXPECT_EQ(captureOneLevelsString({-0.0000004, 1, 2, 3}), "-0.000000;1.000000;2.000000;3.000000");
}

TEST(CaptureOneCorrectionsWriter, RangesFromMagentaToRedThenTheFixedRow) {
  const auto none = captureOneColorCorrections(nullptr, nullptr, nullptr);
  EXPECT_EQ(none,
            "1,1,1,0.0,0.0,0.0,255,0,182.239120483398,-10.9784049987793,10.9784049987793,-100,100,1,0,0,0,0;"
            "1,1,1,0.0,0.0,0.0,178.41828918457,0,255,-23.1330871582031,23.1330871582031,-100,100,1,0,0,0,0;"
            "1,1,1,0.0,0.0,0.0,0,54.1251792907715,255,-30.5550689697266,30.5550689697266,-100,100,1,0,0,0,0;"
            "1,1,1,0.0,0.0,0.0,0,255,254.466995239258,-15.8070030212402,15.8070030212402,-100,100,1,0,0,0,0;"
            "1,1,1,0.0,0.0,0.0,7.85882949829102,255,0,-44.8886070251465,44.8886070251465,-100,100,1,0,0,0,0;"
            "1,1,1,0.0,0.0,0.0,255,231.631301879883,0,-17.7327136993408,17.7327136993408,-100,100,1,0,0,0,0;"
            "1,1,1,0.0,0.0,0.0,255,85.0831527709961,0,-15.7212562561035,15.7212562561035,-100,100,1,0,0,0,0;"
            "1,1,1,0.0,0.0,0.0,255,0,58.6557846069336,-17.0718269348145,17.0718269348145,-100,100,1,0,0,0,0;"
            "0,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0");
  const auto source = CatalogType::lightroom();
  auto hue = std::make_shared<ColorMix>(source, ColorMixType::FullColorMix);
  auto saturation = std::make_shared<ColorMix>(source, ColorMixType::FullColorMix);
  auto lightness = std::make_shared<ColorMix>(source, ColorMixType::FullColorMix);
  hue->setValue(40, ColorMixColor::magenta);  // beyond the range's extent
  saturation->setValue(50, ColorMixColor::magenta);
  lightness->setValue(-200, ColorMixColor::magenta);
  hue->setValue(-10, ColorMixColor::red);
  const auto text = captureOneColorCorrections(hue, saturation, lightness);
  EXPECT_EQ(text.substr(0, 24), "1,1,1,30.0,40.0,-5.0,255");
  // The reader gives the values back.
  const auto mixer = captureone_detail::extractCorrections(text);
  ASSERT_TRUE(mixer);
  EXPECT_NEAR(mixer->hueColorMix->magentaValue, 10.9784049987793, 1e-9);
  EXPECT_NEAR(mixer->saturationColorMix->magentaValue, 50, 1e-9);
  EXPECT_NEAR(mixer->lightnessColorMix->magentaValue, -100, 1e-9);
  EXPECT_NEAR(mixer->hueColorMix->redValue, -10, 1e-9);
  EXPECT_EQ(mixer->hueColorMix->greenValue, 0);
}

// The writer keeps the reader's scale (25 % a stop), so an amount comes back as it went in; beyond
// four stops it is held at four. Capture One has no midpoint: it does not move the amount.
TEST(CaptureOneVignettingWriter, AmountsReadBackAsTheyWentIn) {
  EXPECT_EQ(captureOneVignettingString(-50), "-2.000000|1|1|0");
  EXPECT_EQ(captureOneVignettingString(30), "1.200000|1|1|0");
  EXPECT_EQ(captureOneVignettingString(100), "4.000000|1|1|0");
  EXPECT_EQ(captureOneVignettingString(-150), "-4.000000|1|1|0");
  for (const double amount : {-100.0, -50.0, -30.0, -7.5, 0.25, 12.5, 64.0, 100.0}) {
    SCOPED_TRACE(amount);
    captureone_detail::ZVARIANTLAYER layer;
    layer.ZLENSVIGNETTING = captureOneVignettingString(amount);
    const auto vignetting = captureone_detail::creativeVignetting(layer);
    ASSERT_TRUE(vignetting && vignetting->amount);
    EXPECT_EQ(vignetting->type, VignettingType::Circular);
    EXPECT_NEAR(*vignetting->amount, amount, 1e-5);
  }
}

// Levels written by the writer come back from the reader within the texts' six decimals.
TEST(CaptureOneLevelsWriter, WrittenLevelsReadBack) {
  LevelsDevelopmentAdjustment levels(CatalogType::lightroom());
  levels.isEnabled = true;
  levels.redChannel = channel(0.05, 0.4, 0.95, 0.1, 0.9);
  levels.greenChannel = channel(0, 0.5, 1, 0, 1);
  levels.blueChannel = channel(0.2, 0.3, 0.8, 0, 0.7);
  levels.luminanceChannel = channel(0.1, 0.6, 0.7, 0.05, 1);
  const auto texts = captureOneLevels(levels);
  captureone_detail::ZVARIANTLAYER layer;
  layer.ZLEVELSSHADOW = texts.shadow;
  layer.ZLEVELSHIGHLIGHT = texts.highlight;
  layer.ZLEVELSTARGETSHADOW = texts.targetShadow;
  layer.ZLEVELSTARGETHIGHLIGHT = texts.targetHighlight;
  layer.ZMIDTONE = texts.midtone;
  const auto read = captureone_detail::levelsAdjustment(layer);
  ASSERT_TRUE(read);
  const auto near = [](const LevelsDevelopmentAdjustment::Channel& a, const LevelsDevelopmentAdjustment::Channel& b) {
    for (const auto& [x, y] : {std::pair{a.low, b.low}, std::pair{a.shadow, b.shadow}, std::pair{a.mid, b.mid},
                               std::pair{a.highlight, b.highlight}, std::pair{a.high, b.high}}) {
      EXPECT_NEAR(x.src, y.src, 2e-6);
      EXPECT_NEAR(x.dest, y.dest, 2e-6);
    }
  };
  near(read->redChannel, levels.redChannel);
  near(read->greenChannel, levels.greenChannel);
  near(read->blueChannel, levels.blueChannel);
  near(read->luminanceChannel, levels.luminanceChannel);
}

}  // namespace
}  // namespace tremoline::kit

namespace tremoline::kit {
namespace {

class StoredStack final : public StoredImageAdjustmentStack {
 public:
  explicit StoredStack(PhotoDevelopmentAdjustment develop) : StoredImageAdjustmentStack({16, 12}, false, 0, 0) {
    _developAdjustment = std::move(develop);
  }
  std::string description() const override { return "stored stack"; }
};

PhotoDevelopmentAdjustment withWhiteBalance(WhiteBalance preset, std::optional<double> temperature,
                                            std::optional<double> tint) {
  PhotoDevelopmentAdjustment develop(CatalogType::lightroom());
  develop.color.isEnabled = true;
  develop.color.wb.isEnabled = true;
  develop.color.wb.whiteBalance = preset;
  if (temperature) develop.color.wb.setTemperature(temperature);
  if (tint) develop.color.wb.setTint(tint);
  return develop;
}

// The three white-balance texts of a variant: neutral for JPEGs and previews, the camera's as-shot
// white for raw files (Capture One's generic one when it is not at hand), an edited white only
// where it can be made without the trained models (a TIFF's from its temperature and tint).
TEST(CaptureOneWhiteBalanceWriter, TextsOfEachKindOfMaster) {
  const std::string neutral = "1.000000;1.000000;1.000000";
  const std::string generic = "0.981000;1.000000;0.863000";
  const auto asShot = withWhiteBalance(WhiteBalance::asShot, std::nullopt, std::nullopt);
  const auto custom = withWhiteBalance(WhiteBalance::custom, 6500.0, 10.0);
  struct Case {
    const char* name;
    std::optional<PhotoDevelopmentAdjustment> develop;
    bool transfer, raw, tiff, preview;
    std::optional<std::string> shot;
    std::optional<std::string> defaultLayer, adjustment, combined;
  };
  const std::vector<Case> cases = {
      {"preview of a raw file", custom, true, true, false, true, std::string("0.5;1;0.5"), neutral, std::nullopt,
       neutral},
      {"JPEG not transferred", custom, false, false, false, false, std::nullopt, neutral, std::nullopt, neutral},
      {"JPEG as shot", asShot, true, false, false, false, std::nullopt, neutral, std::nullopt, neutral},
      {"JPEG edited", custom, true, false, false, false, std::nullopt, neutral, neutral, neutral},
      {"raw without anything", std::nullopt, true, true, false, false, std::nullopt, generic, std::nullopt, generic},
      {"raw as shot", asShot, true, true, false, false, std::string("0.432000;1.000000;0.679000"),
       std::string("0.432000;1.000000;0.679000"), std::nullopt, std::string("0.432000;1.000000;0.679000")},
      {"raw edited, no model", custom, true, true, false, false, std::nullopt, generic, std::nullopt, std::nullopt},
      {"TIFF without tint", withWhiteBalance(WhiteBalance::custom, 6500.0, std::nullopt), true, true, true, false,
       std::nullopt, generic, generic, generic},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto texts = captureOneWhiteBalanceTexts(c.develop, c.transfer, c.raw, c.tiff, c.preview, c.shot);
    EXPECT_EQ(texts.defaultLayer, c.defaultLayer);
    EXPECT_EQ(texts.adjustment, c.adjustment);
    EXPECT_EQ(texts.combined, c.combined);
  }
  // A TIFF's edited white is its temperature's: bluer than daylight for 6500 K.
  const auto tiff = captureOneWhiteBalanceTexts(custom, true, true, true, false, std::nullopt);
  ASSERT_TRUE(tiff.combined);
  EXPECT_NE(*tiff.combined, generic);
  EXPECT_EQ(tiff.adjustment, tiff.combined);
  // A Capture One source's own multipliers of a JPEG's white are written as they are, and read back.
  auto own = withWhiteBalance(WhiteBalance::custom, std::nullopt, std::nullopt);
  own.color.wb.setXyzJPEG(std::array<float, 3>{2.1f, 1.0f, 1.6f});
  own.color.wb.setWBModel(WBModel::XYZCaptureOneJPEG);
  const auto jpeg = captureOneWhiteBalanceTexts(own, true, false, false, false, std::nullopt);
  EXPECT_EQ(jpeg.combined, std::string("2.100000;1.000000;1.600000"));
  EXPECT_EQ(jpeg.adjustment, jpeg.combined);
  captureone_detail::ZVARIANTLAYER layer, defaultLayer;
  layer.ZWHITEBALANCE = jpeg.combined;
  PhotoDevelopmentAdjustment read(CatalogType::captureOne());
  captureone_detail::applyCaptureOneLayer(read, layer, defaultLayer, std::string("/a.jpg"), false, false, std::nullopt);
  ASSERT_TRUE(read.color.wb.xyzJPEG());
  EXPECT_NEAR((*read.color.wb.xyzJPEG())[0], 2.1, 1e-6);
  EXPECT_NEAR((*read.color.wb.xyzJPEG())[2], 1.6, 1e-6);
  EXPECT_TRUE(captureOneDevelopLosses(StoredStack(own), ImageType::JPG).empty());
  // Three decimals, written with six; Y = 0 gives no text.
  EXPECT_EQ(captureOneWhiteBalanceString(0.4321, 1, 0.6789), "0.432000;1.000000;0.679000");
  EXPECT_EQ(captureOneWhiteBalanceFromXYZ(0.95047, 1, 1.08883), "0.950000;1.000000;1.089000");
  EXPECT_FALSE(captureOneWhiteBalanceFromXYZ(0.5, 0, 0.5));
}

using testing::VersionWithStack;

// Dehaze is a tool of its own: it arrives whether the effects group is on or not, while a clarity
// of a group left off does not. Luminar's reader leaves the group off for a landscape dehaze
// without a clarity, so its photo would otherwise lose its dehaze without a word.
TEST(CaptureOneEffectsWriter, DehazeArrivesWhateverTheEffectsGroupSays) {
  struct Case {
    const char* name;
    bool enabled;
    std::optional<double> clarity, dehaze;
    std::optional<double> writtenClarity, writtenDehaze;
  };
  const std::vector<Case> cases{
      {"on, both", true, 20.0, 30.0, 20.0, 30.0},
      {"off, dehaze only", false, 0.0, 30.0, std::nullopt, 30.0},
      {"off, both", false, 20.0, -15.0, std::nullopt, -15.0},
      {"on, no dehaze", true, 20.0, 0.0, 20.0, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PhotoDevelopmentAdjustment develop(CatalogType::luminar4());
    develop.effects.isEnabled = c.enabled;
    develop.effects.clarity = c.clarity;
    develop.effects.dehaze = c.dehaze;
    const auto settings = variantLayerSettings(VersionWithStack(std::make_shared<StoredStack>(develop)), true);
    EXPECT_EQ(settings.clarity, c.writtenClarity);
    EXPECT_EQ(settings.dehaze, c.writtenDehaze);
  }

  // The Luminar 4 edit itself: a landscape enhancer's dehaze and no develop clarity.
  tests::TemporaryFolder folder;
  const auto path = folder.file("Trip.luminar");
  {
    tests::LuminarFixture fixture(path);
    const auto volume = fixture.addVolume("VOL", "/Volumes/Photos");
    tests::LuminarImageRow image;
    image.guid = "IMG";
    image.fileName = "IMG_0001.JPG";
    image.pathId = fixture.addPath(volume, "Trip");
    fixture.addState(fixture.addImage(image), "STATE-1", false, true);
  }
  tests::LuminarStateSpec recipe;
  recipe.develop = {{"Exposure", 0.5}};
  recipe.toolLayers = {tests::luminarToolLayer("LandscapeEnhancerAdjustmentLayer",
                                               {{"MIPLDehazeEffect", {{"Amount", tests::luminarValue(30)}}}})};
  tests::writeLuminar4State(folder.path().string(), "STATE-1", recipe);
  auto reader = LuminarCatalogHelper::make(path, {});
  reader->load(CatalogLoadingHint::standard);
  const auto version = reader->version("IMG-MV");
  ASSERT_TRUE(version && version->adjustments());
  const auto read = version->adjustments()->developAdjustment();
  ASSERT_TRUE(read && read->effects.dehaze);
  EXPECT_NEAR(variantLayerSettings(*version, true).dehaze.value_or(0), *read->effects.dehaze, 1e-9);
  EXPECT_NE(*read->effects.dehaze, 0);
}

}  // namespace
}  // namespace tremoline::kit

namespace tremoline::kit {
namespace {

// A crop written as Capture One's text and read back with the reader lands on the same pixels of
// the master, straightened or not, whatever the quarter turn, and a crop kept in fractions of the
// image lands on the master's pixels.
TEST(CaptureOneCropWriter, ACropReadsBackOnTheSamePixels) {
  struct Case {
    const char* name;
    core::CGSize original;
    core::CGPoint origin;
    core::CGSize size;
    double straighten;  // degrees, 0 for none
    int quarterTurns;
  };
  const core::CGSize master{6000, 4000};
  const std::vector<Case> cases{
      {"unturned", master, {1000, 500}, {2000, 1000}, 0, 0},
      {"a quarter turn", master, {1000, 500}, {2000, 1000}, 0, 1},
      {"half a turn", master, {37, 12}, {5001, 3333}, 0, 2},
      {"straightened anticlockwise", master, {431, 612}, {4800, 3200}, 2.5, 0},
      {"straightened clockwise", master, {152, 398}, {5200, 3100}, -3.75, 0},
      {"straightened and turned", master, {300, 250}, {3000, 3500}, 7.25, 3},
      {"a large angle", master, {1800, 900}, {2500, 1400}, -30, 1},
      {"in fractions", {1, 1}, {0.2, 0.1}, {0.5, 0.8}, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CropAdjustment crop;
    crop.isEnabled = true;
    crop.originalSize = c.original;
    crop.origin = c.origin;
    crop.newSize = c.size;
    const std::optional<double> angle = c.straighten != 0 ? std::optional<double>(c.straighten) : std::nullopt;
    const auto text = captureOneCropString(crop, master, angle, c.quarterTurns % 2 == 1);
    ASSERT_TRUE(text);
    captureone_detail::ZVARIANTLAYER layer;
    layer.ZCROP = *text;
    layer.ZROTATION = 90.0 * c.quarterTurns + c.straighten;
    CropAdjustment read;
    read.originalSize = master;
    captureone_detail::applyCaptureOneCrop(read, layer);
    ASSERT_TRUE(read.isEnabled);
    const double sx = master.width / c.original.width, sy = master.height / c.original.height;
    EXPECT_NEAR(read.origin.x, c.origin.x * sx, 0.5);
    EXPECT_NEAR(read.origin.y, c.origin.y * sy, 0.5);
    EXPECT_NEAR(read.newSize.width, c.size.width * sx, 0.5);
    EXPECT_NEAR(read.newSize.height, c.size.height * sy, 0.5);
  }
  // No crop without a kept rectangle.
  CropAdjustment empty;
  empty.isEnabled = true;
  EXPECT_FALSE(captureOneCropString(empty, master));
}

}  // namespace
}  // namespace tremoline::kit

namespace tremoline::kit {
namespace {

// Capture One's exposure runs four stops either way and its highlight, shadow, white, black and
// saturation sliders to 100 either way: a value beyond them is held at the end it passes (the
// application would otherwise show a slider past its end), the reader takes that back, and the run
// names what the version lost. A value at the end or inside arrives as it is.
TEST(CaptureOneToneWriter, AValueBeyondCaptureOnesRangeIsHeldAtItsEndAndNamed) {
  using Light = PhotoDevelopmentAdjustment::Light;
  struct Case {
    const char* name;
    std::optional<double> Light::*field;
    bool saturation;
    double value;
    double written;
    std::vector<std::string> lost;
  };
  const std::vector<Case> cases{
      {"exposure +5", &Light::exposure, false, 5, 4, {"exposure 5"}},
      {"exposure -5.5", &Light::exposure, false, -5.5, -4, {"exposure -5.5"}},
      {"exposure at +4", &Light::exposure, false, 4, 4, {}},
      {"exposure inside", &Light::exposure, false, -1.25, -1.25, {}},
      {"highlights -150", &Light::highlights, false, -150, -100, {"highlights -150"}},
      {"shadows 120", &Light::shadows, false, 120, 100, {"shadows 120"}},
      {"whites at -100", &Light::whites, false, -100, -100, {}},
      {"blacks -130", &Light::blacks, false, -130, -100, {"blacks -130"}},
      {"saturation 140", nullptr, true, 140, 100, {"saturation 140"}},
      {"saturation inside", nullptr, true, -40, -40, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PhotoDevelopmentAdjustment develop(CatalogType::newApplePhotos());
    if (c.saturation)
      develop.color.saturation = c.value;
    else
      develop.light.*c.field = c.value;
    const auto stack = std::make_shared<StoredStack>(develop);
    const auto settings = variantLayerSettings(VersionWithStack(stack), true);
    const double written = c.saturation                    ? settings.saturation
                           : c.field == &Light::exposure   ? settings.exposure
                           : c.field == &Light::highlights ? settings.highlightRecovery
                           : c.field == &Light::shadows    ? settings.shadowRecovery
                           : c.field == &Light::whites     ? settings.whiteRecovery
                                                           : settings.blackRecovery;
    EXPECT_EQ(written, c.written);
    EXPECT_EQ(captureOneDevelopLosses(*stack, ImageType::JPG), c.lost);

    // Read back, the layer gives the value written.
    captureone_detail::ZVARIANTLAYER layer, defaultLayer;
    layer.ZEXPOSURE = settings.exposure;
    layer.ZHIGHLIGHTRECOVERY = settings.highlightRecovery;
    layer.ZSHADOWRECOVERY = settings.shadowRecovery;
    layer.ZWHITERECOVERY = settings.whiteRecovery;
    layer.ZBLACKRECOVERY = settings.blackRecovery;
    layer.ZSATURATION = settings.saturation;
    PhotoDevelopmentAdjustment read(CatalogType::captureOne());
    captureone_detail::applyCaptureOneLayer(read, layer, defaultLayer, std::string("/a.jpg"), false, false,
                                            std::nullopt);
    const auto back = c.saturation ? read.color.saturation : read.light.*c.field;
    EXPECT_EQ(back, c.written);
  }
}

}  // namespace
}  // namespace tremoline::kit
