/*
 * Checks the text in which Lightroom keeps a photo's develop settings, and the crop, orientation
 * and log lines that go with it. A typical test fills a PhotoDevelopmentAdjustment, puts it in a
 * FixtureAdjustmentStack and calls build, which hands the stack to lightroomDevelopSettings
 * together with the fixture's options and models, so both have to be set before that call. The
 * result is then searched for whole entries, or decoded again and partly fed to
 * applyLightroomSettings, which holds writer and reader to the same scales. Identity, counting,
 * failing and file-less models take turns to show which values are converted and which are kept as
 * the source had them. The tests outside the fixture call the crop, orientation, sorting and
 * grey-mix functions directly, with options and models of their own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "kit/adjustments/lightroom_develop_losses.h"
#include "kit/lightroom/creator/lr_task_context.h"
#include "kit/lightroom/develop_settings.h"
#include "kit/lightroom/lightroom_default_develop_settings.h"
#include "kit/lightroom/lightroom_image_adjustment_stack.h"
#include "kit/lightroom/lightroom_ml_models.h"
#include "kit/lightroom/lightroom_records.h"
#include "kit/lightroom/tasks/lr_develop_settings_text.h"
#include "kit/lightroom/tasks/lr_virtual_copy_creation_task.h"
#include "support/kit/engine/blank_definitions.h"
#include "support/kit/kit_log_lines.h"
#include "support/kit/lightroom/lightroom_version_fixtures.h"
#include "support/temporary_folder.h"
#include "tremoline_test_paths.h"

namespace tremoline::kit {
namespace {

using testing::FixtureAdjustmentStack;

// Matches anywhere, even inside a longer entry: "Temperature =  6500" is found in
// "CustomTemperature =  6500.00". That suits a check that a key is missing altogether; a whole
// entry has to go through hasEntry.
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A top-level entry of the text: between the opening or a ",\n" and a ",\n" or the closing.
bool hasEntry(const std::string& text, const std::string& entry) {
  // Two beginnings and two endings make four patterns, so the entry is found as the first, a
  // middle, the last or the sole one. Both sides are needed: without the leading one "Tint =  60"
  // would match inside "CustomTint =  60.00". Blanks count as well, which keeps a converted
  // "Sharpness =  60" with two blanks apart from a fixed "Sharpness = 40" with one.
  for (const std::string& before : {std::string("s = { \n "), std::string(",\n")}) {
    for (const std::string& after : {std::string(",\n"), std::string(" \n}")}) {
      if (contains(text, before + entry + after)) return true;
    }
  }
  return false;
}

// The way back for the round-trip tests: the text becomes JSON first and the settings struct
// second, so a test compares typed optional values instead of searching a string.
AdobeDevelopSettings decoded(const std::string& text) {
  return AdobeDevelopSettings::fromJSON(developTextToJSON(text), std::nullopt);
}

// A blank adjustment of an Aperture catalog, in which a test sets just the fields it is about.
// Tests that depend on another source, such as the Photos one, build theirs with a different
// CatalogType.
PhotoDevelopmentAdjustment develop() { return PhotoDevelopmentAdjustment(CatalogType::aperture()); }

// The two numbers change their meaning with the model: for RGBTemperatureAndTint they are offsets
// such as 12 and 3, otherwise an absolute temperature such as 6500 and a tint. They go to
// different setters, so a case with the wrong model would fill fields the converter does not read
// for it.
PhotoDevelopmentAdjustment withWhiteBalance(WBModel model, WhiteBalance preset, double temperature, double tint) {
  auto d = develop();
  auto& wb = d.color.wb;
  wb.isEnabled = true;
  wb.whiteBalance = preset;
  if (model == WBModel::RGBTemperatureAndTint) {
    wb.setTemperatureOffset(temperature);
    wb.setTintOffset(tint);
  } else {
    wb.setTemperature(temperature);
    wb.setTint(tint);
  }
  // Comes after the value setters, so the model the caller named is the one that stands in the
  // end.
  wb.setWBModel(model);
  return d;
}

// Identity models that count what they are asked.
struct CountingExposure final : ExposureMLModel {
  // Mutable because the predict methods are const in the interface and still have to count.
  mutable int calls = 0;
  // The comma expression counts the call and then returns the third argument, the exposure,
  // untouched. The text therefore shows the source's own value, while the counter tells whether
  // the model was asked. The three methods below do the same with their own argument and share the
  // one counter.
  std::optional<double> predictExposure(double, double, double e, double) const override { return ++calls, e; }
  std::optional<double> predictContrast(double, double, double, double c) const override { return ++calls, c; }
  std::optional<double> predictSaturation(double, double, double, double s, double) const override {
    return ++calls, s;
  }
  std::optional<double> predictVibrance(double, double, double, double, double v) const override { return ++calls, v; }
};

// Swaps in the counting model for exposure, contrast, saturation and vibrance alone. Requests to
// the white balance, dynamic range and grey models go to the identity context and are not counted,
// so a count of 1 says nothing about highlights or shadows.
struct CountingModels final : MLModelContext {
  const WhiteBalanceMLModel& whiteBalanceMLModel() const override { return eye.whiteBalanceMLModel(); }
  const ExposureMLModel& exposureMLModel() const override { return exposure; }
  const DynamicRangeMLModel& dynamicRangeMLModel() const override { return eye.dynamicRangeMLModel(); }
  const ColorMixMLModel& grayMixMLModel() const override { return eye.grayMixMLModel(); }
  const ExposureGreyMLModel& exposureGreyMLModel() const override { return eye.exposureGreyMLModel(); }
  // The getters hand out references into these two members, so the context has to live as long as
  // anything that still uses a model taken from it.
  EyeMLModelContext eye{CatalogType::aperture()};
  CountingExposure exposure;
};

// GoogleTest makes a new instance for each test, so options and models start from their defaults
// every time. Within one test a change to them stays for all later builds, which is why some tests
// set a flag back before they build again.
class LightroomDevelopTextTest : public ::testing::Test {
 protected:
  // Reads options and models at the moment of the call. Two builds of the same stack with one
  // member changed in between therefore differ by that member alone.
  LRDevelopSettings build(const FixtureAdjustmentStack& stack) {
    return lightroomDevelopSettings(stack, options, *models);
  }

  // The defaults let develop settings through: the tone tests get their entries without touching
  // the transfer flag.
  LRDevelopSettingsOptions options;
  // Identity models by default, held as the base type so that a counting, failing or file-based
  // context can take their place. A test that wants to read a counter afterwards keeps a pointer
  // of the concrete type beside this one.
  std::shared_ptr<MLModelContext> models = std::make_shared<EyeMLModelContext>(CatalogType::aperture());
};

// An absolute tint is multiplied by 1.5 on its way to Lightroom: 40 becomes 60 and -10 becomes
// -15, while 120 would be 180 and stops at 150, the end of the scale. An RGB offset is not scaled,
// so 3 stays 3.00.
TEST_F(LightroomDevelopTextTest, WhiteBalanceCases) {
  struct Case {
    const char* name;
    std::optional<PhotoDevelopmentAdjustment> develop;
    bool transfer;
    std::string whiteBalance;
    std::vector<std::string> entries;
    std::vector<std::string> absent;
  };
  // A custom balance is written twice, with two decimals under the Custom keys and as a whole
  // number under the plain ones. For a balance as shot the plain Temperature and Tint must be
  // absent. Whole numbers are rounded to the nearest: -12.6 gives -13, 5600.7 gives 5601 and 20/3
  // gives 7, with 6.67 beside it.
  const Case cases[] = {
      {"custom 6500/40",
       withWhiteBalance(WBModel::TemperatureAndTint, WhiteBalance::custom, 6500, 40),
       true,
       "Custom",
       {"WhiteBalance = \"Custom\"", "CustomTemperature =  6500.00", "CustomTint =  60.00", "Temperature =  6500",
        "Tint =  60"},
       {}},
      {"tint limited",
       withWhiteBalance(WBModel::TemperatureAndTint, WhiteBalance::custom, 6500, 120),
       true,
       "Custom",
       {"CustomTint =  150.00", "Tint =  150"},
       {}},
      {"as shot with values",
       withWhiteBalance(WBModel::TemperatureAndTint, WhiteBalance::asShot, 4800, -10),
       true,
       "As Shot",
       {"WhiteBalance = \"As Shot\"", "CustomTemperature =  4800.00", "CustomTint =  -15.00"},
       {"Temperature =  4800", "Tint =  -15"}},
      // An offset no model converts keeps its values: a 0 would be the white as shot.
      {"RGB without models",
       withWhiteBalance(WBModel::RGBTemperatureAndTint, WhiteBalance::custom, 12, 3),
       true,
       "Custom",
       {"CustomIncrementalTemperature =  12.00", "CustomIncrementalTint =  3.00", "IncrementalTemperature =  12",
        "IncrementalTint =  3"},
       {"CustomTemperature =  5500.00"}},
      // Lightroom's whole steps: rounded, never truncated (16/3 on Lightroom's scale is 7.999…).
      {"RGB rounded",
       withWhiteBalance(WBModel::RGBTemperatureAndTint, WhiteBalance::custom, -12.6, 20.0 / 3),
       true,
       "Custom",
       {"CustomIncrementalTint =  6.67", "IncrementalTemperature =  -13", "IncrementalTint =  7"},
       {"IncrementalTint =  6"}},
      {"kelvin rounded",
       withWhiteBalance(WBModel::TemperatureAndTint, WhiteBalance::custom, 5600.7, 16.0 / 3),
       true,
       "Custom",
       {"Temperature =  5601", "Tint =  8"},
       {"Tint =  7"}},
      {"transfer off",
       withWhiteBalance(WBModel::TemperatureAndTint, WhiteBalance::custom, 6500, 40),
       false,
       "As Shot",
       {"WhiteBalance = \"As Shot\"", "CustomTemperature =  5500.00", "CustomTint =  0.00"},
       {"Temperature =  6500"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FixtureAdjustmentStack stack;
    stack.develop = c.develop;
    // The flag belongs to the fixture and outlives the pass, so each case has to set it. With the
    // transfer off, even a custom 6500/40 comes out as shot, at the fixed 5500.00 and 0.00.
    options.shouldTransferDevelopSettings = c.transfer;
    const auto settings = build(stack);
    EXPECT_EQ(settings.whiteBalance, c.whiteBalance);
    for (const auto& entry : c.entries) EXPECT_TRUE(hasEntry(settings.text, entry)) << entry;
    for (const auto& entry : c.absent) EXPECT_FALSE(hasEntry(settings.text, entry)) << entry;
  }
}

// A source without a trained family converts through the identity models: asked to use models,
// its tint still goes onto Lightroom's scale (an XMP's "+8" reads as 16/3 and is written as 8).
TEST_F(LightroomDevelopTextTest, IdentityModelsPutTheTintOnLightroomsScale) {
  // The same tint as in the "kelvin rounded" case, this time with models in use. It has to be
  // scaled exactly once: unscaled, 16/3 would be written as 5, and scaled twice as 12.
  options.adjustDevelopSettingsUsingML = true;
  models = std::make_shared<EyeMLModelContext>(CatalogType::fileSystem());
  FixtureAdjustmentStack stack;
  stack.develop = withWhiteBalance(WBModel::TemperatureAndTint, WhiteBalance::custom, 5600, 16.0 / 3);
  const auto settings = build(stack);
  EXPECT_TRUE(hasEntry(settings.text, "Temperature =  5600")) << settings.text;
  EXPECT_TRUE(hasEntry(settings.text, "Tint =  8")) << settings.text;
  EXPECT_TRUE(hasEntry(settings.text, "CustomTint =  8.00")) << settings.text;
}

// Asked to use the models, a family without its offset models keeps the offset and says so.
TEST_F(LightroomDevelopTextTest, AnOffsetWithoutItsModelIsCarriedAndSaid) {
  tests::TemporaryFolder empty;
  // Shared with the library and kept here, so that after the build the test can read which members
  // were asked for and had no model.
  auto usage = std::make_shared<ModelUsage>();
  models = std::make_shared<LightroomMLModelContext>(LightroomModelFamily::aperture,
                                                     std::make_shared<const ModelLibrary>(empty.path(), usage));
  options.adjustDevelopSettingsUsingML = true;
  FixtureAdjustmentStack stack;
  stack.develop = withWhiteBalance(WBModel::RGBTemperatureAndTint, WhiteBalance::custom, -8, 4);
  const auto settings = build(stack);
  EXPECT_EQ(settings.whiteBalance, "Custom");
  EXPECT_TRUE(hasEntry(settings.text, "IncrementalTemperature =  -8")) << settings.text;
  EXPECT_TRUE(hasEntry(settings.text, "IncrementalTint =  4")) << settings.text;
  // The whole list is compared, so any further line would fail the test. Temperature and tint
  // offset together give a single line, and the settings this stack leaves unset give none.
  EXPECT_EQ(
      modelShortfallTexts(usage->missingMembers()),
      std::vector<std::string>{"white balance offset: carried as recorded, no model for Aperture → Lightroom Classic"});
}

TEST_F(LightroomDevelopTextTest, UnsupportedWhiteBalanceModelStaysAsShot) {
  auto d = develop();
  d.color.wb.isEnabled = true;
  d.color.wb.whiteBalance = WhiteBalance::custom;
  // Turns the balance into an XYZ triple, which is neither a temperature with a tint nor an
  // offset. Although the balance is enabled and custom, the text falls back to "As Shot" with
  // 5500.00 and 0.00.
  d.color.wb.setXyzRAW(std::array<float, 3>{0.95f, 1.0f, 1.08f});
  FixtureAdjustmentStack stack;
  stack.develop = d;
  const auto settings = build(stack);
  EXPECT_EQ(settings.whiteBalance, "As Shot");
  EXPECT_TRUE(hasEntry(settings.text, "CustomTemperature =  5500.00"));
  EXPECT_TRUE(hasEntry(settings.text, "CustomTint =  0.00"));
}

TEST_F(LightroomDevelopTextTest, ToneEntriesDirectlyAndWithoutTransfer) {
  auto d = develop();
  // Tone values are shortened in two ways. The exposure is rounded to two decimals, 0.456 to 0.46,
  // while whole-number settings lose their fraction: -12.7 becomes -12 and 10.9 becomes 10. The
  // white balance differs, as it rounds to the nearest.
  d.light.exposure = 0.456;
  d.light.contrast = -12.7;
  d.light.whites = 10.9;
  d.light.shadows = 20;
  d.color.vibrance = 5;
  FixtureAdjustmentStack stack;
  stack.develop = d;
  options.isRaw = true;
  auto settings = build(stack);
  // "Contrast" stays at 25 whatever the source says; the source's contrast travels in
  // "Contrast2012". A setting the source leaves unset, such as the highlights here, is written as
  // 0 and not left out.
  for (const char* entry : {"Exposure =  0.46", "Exposure2012 =  0.46", "Contrast =  25", "Contrast2012 =  -12",
                            "Whites2012 =  10", "Vibrance =  5", "Brightness =  50", "Shadows =  20",
                            "Shadows2012 =  20", "Highlights2012 =  0", "Texture =  0", "Clarity2012 =  0"})
    EXPECT_TRUE(hasEntry(settings.text, entry)) << entry;
  // The flag is 1 when adjustments were found and -1 when none were, so it must not be tested like
  // a boolean: both values are true in C++.
  EXPECT_EQ(settings.hasDevelopAdjustments, 1);

  options.shouldTransferDevelopSettings = false;
  settings = build(stack);
  // With the transfer off the tone keys are missing altogether. That differs from a stack without
  // develop settings, which still gets "Exposure2012 =  0.00". Plain substrings serve here because
  // no value at all may follow these keys.
  for (const char* key : {"Exposure2012 =", "Contrast2012 =", "Brightness =", "Texture ="})
    EXPECT_FALSE(contains(settings.text, key)) << key;
  EXPECT_TRUE(contains(settings.text, "ToneCurveName2012 = \"Linear\""));
  // The colour group counts whatever the transfer flag says.
  EXPECT_EQ(settings.hasDevelopAdjustments, 1);
}

// Lightroom's exposure runs five stops either way, Aperture's to ten: the text keeps the value, which
// Lightroom shows at the end it passes, and the run names what the version lost. A value at the end or
// inside, or one of a light group switched off (which shows nothing), is no loss.
TEST_F(LightroomDevelopTextTest, AnExposureBeyondLightroomsFiveStopsIsNamed) {
  // Losses are printed in a short form, 7 and -6.5, whereas the entries have two decimals, 7.00
  // and -6.50. Both ends of the range belong to it, so 5 and -5 give an empty list.
  const struct {
    double exposure;
    bool enabled;
    const char* entry;
    std::vector<std::string> lost;
  } cases[] = {
      {7, true, "Exposure2012 =  7.00", {"exposure 7"}},
      {-6.5, true, "Exposure2012 =  -6.50", {"exposure -6.5"}},
      {5, true, "Exposure2012 =  5.00", {}},
      {-5, true, "Exposure2012 =  -5.00", {}},
      {2.25, true, "Exposure2012 =  2.25", {}},
      {7, false, "Exposure2012 =  0.00", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    auto d = develop();
    d.light.exposure = c.exposure;
    // A light group switched off writes 0.00 even for an exposure of 7, so there is nothing left
    // that Lightroom could cut.
    d.light.isEnabled = c.enabled;
    FixtureAdjustmentStack stack;
    stack.develop = d;
    // The losses are worked out from the stack and not from the text, so this check and the one
    // below cover two separate paths that have to agree.
    EXPECT_EQ(lightroomDevelopLosses(stack, true), c.lost);
    EXPECT_TRUE(hasEntry(build(stack).text, c.entry));
  }
}

TEST_F(LightroomDevelopTextTest, StackWithoutDevelopGetsZeroToneAndNoFlag) {
  // A stack with nothing in it: no develop settings, no crop and no straighten.
  FixtureAdjustmentStack stack;
  const auto settings = build(stack);
  EXPECT_TRUE(hasEntry(settings.text, "Exposure2012 =  0.00"));
  EXPECT_TRUE(hasEntry(settings.text, "Contrast2012 =  0"));
  // Missing develop settings are not treated like a filled adjustment. The exposure and the
  // contrast are written as zeros, but "Brightness", which the tone test expects at 50, is left
  // out.
  EXPECT_FALSE(contains(settings.text, "Brightness ="));
  EXPECT_FALSE(contains(settings.text, "PostCropVignette"));
  EXPECT_TRUE(contains(settings.text, "ToneCurveName2012 = \"Linear\""));
  EXPECT_TRUE(contains(settings.text, "Name = \"Adobe Color\""));
  // The two numbers use different codes for "no": the adjustment flag has -1, the grayscale value
  // has 0.
  EXPECT_EQ(settings.hasDevelopAdjustments, -1);
  EXPECT_EQ(settings.grayscale, 0);
  EXPECT_FALSE(settings.croppedSize);
}

// Photos keeps the values of a light or colour tool that is switched off, and shows none of them:
// neither the text nor the models see them. Its white balance has a switch of its own.
TEST_F(LightroomDevelopTextTest, SwitchedOffLightAndColourToolsGiveNoValues) {
  // The expected entries are full ones with their zeros, because a switched-off group is written
  // as 0 and not omitted. One group left on is enough for the adjustment flag to be 1; with both
  // off it is -1, even though all the values are still set.
  struct Case {
    const char* name;
    bool lightOn, colorOn, useModels;
    std::vector<const char*> entries;
    int hasAdjustments;
  };
  const Case cases[] = {
      {"light off",
       false,
       true,
       false,
       {"Exposure2012 =  0.00", "Contrast2012 =  0", "Highlights2012 =  0", "Shadows2012 =  0", "Whites2012 =  0",
        "Blacks2012 =  0", "Saturation =  20", "Vibrance =  -10"},
       1},
      {"colour off",
       true,
       false,
       false,
       {"Exposure2012 =  1.25", "Contrast2012 =  30", "Highlights2012 =  -40", "Shadows2012 =  35", "Whites2012 =  15",
        "Blacks2012 =  -5", "Saturation =  0", "Vibrance =  0"},
       1},
      {"both off", false, false, false, {"Exposure2012 =  0.00", "Shadows2012 =  0", "Saturation =  0"}, -1},
      {"both off, with models",
       false,
       false,
       true,
       {"Exposure2012 =  0.00", "Contrast2012 =  0", "Shadows2012 =  0", "Saturation =  0", "Vibrance =  0"},
       -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new counter for each case, so a count left by an earlier pass cannot show up in a later
    // one.
    auto counting = std::make_shared<CountingModels>();
    models = counting;
    options.adjustDevelopSettingsUsingML = c.useModels;
    PhotoDevelopmentAdjustment d(CatalogType::newApplePhotos());
    // Every value differs from 0, so a value that slipped through a switched-off group would be
    // seen in the text.
    d.light.exposure = 1.25;
    d.light.contrast = 30;
    d.light.highlights = -40;
    d.light.shadows = 35;
    d.light.whites = 15;
    d.light.blacks = -5;
    d.light.isEnabled = c.lightOn;
    d.color.saturation = 20;
    d.color.vibrance = -10;
    d.color.isEnabled = c.colorOn;
    FixtureAdjustmentStack stack;
    stack.develop = d;
    const auto settings = build(stack);
    for (const char* entry : c.entries) EXPECT_TRUE(hasEntry(settings.text, entry)) << entry << "\n" << settings.text;
    EXPECT_EQ(settings.hasDevelopAdjustments, c.hasAdjustments);
    // The count means something only when models are in use. In that case it must be 0 although
    // exposure, contrast, saturation and vibrance all have values: the switches are looked at
    // before a model is asked.
    if (c.useModels) {
      EXPECT_EQ(counting->exposure.calls, 0);
    }
  }

  // A white balance switched on stays under a colour tool switched off.
  auto d = withWhiteBalance(WBModel::TemperatureAndTint, WhiteBalance::custom, 6500, 40);
  // The balance has its own isEnabled, set by withWhiteBalance, and is not covered by this one.
  // The saturation of 20 therefore turns into 0 while the 6500 is kept.
  d.color.isEnabled = false;
  d.color.saturation = 20;
  FixtureAdjustmentStack stack;
  stack.develop = d;
  // The last case of the loop leaves the models switched on, so the flag is set back before this
  // build.
  options.adjustDevelopSettingsUsingML = false;
  const auto settings = build(stack);
  EXPECT_TRUE(hasEntry(settings.text, "WhiteBalance = \"Custom\""));
  EXPECT_TRUE(hasEntry(settings.text, "Temperature =  6500"));
  EXPECT_TRUE(hasEntry(settings.text, "Saturation =  0"));
}

TEST_F(LightroomDevelopTextTest, ModelsAskedOnlyForPresentValuesAndFailuresKeepTheSourceValues) {
  auto counting = std::make_shared<CountingModels>();
  models = counting;
  options.adjustDevelopSettingsUsingML = true;
  auto d = develop();
  // The contrast is the one value set, which is what the single call counted below stands for.
  d.light.contrast = 30;
  FixtureAdjustmentStack stack;
  stack.develop = d;
  auto settings = build(stack);
  EXPECT_TRUE(hasEntry(settings.text, "Exposure2012 =  0.00"));
  EXPECT_TRUE(hasEntry(settings.text, "Contrast2012 =  30"));
  // One call, made for the contrast. Exposure, saturation and vibrance are not set, so their
  // models are not asked, and the exposure is still written as 0.00.
  EXPECT_EQ(counting->exposure.calls, 1);

  // Every model failing: the text is still made, with the source's own values.
  models = std::make_shared<testing::FailingModelContext>();
  // The contrast of 30 set earlier stays in d and is expected again below, next to blacks that
  // were never set and come out as 0.
  d.light.exposure = 1.5;
  d.light.highlights = 40;
  d.light.whites = 5;
  // Assigned again because the stack was given its develop settings before these edits.
  stack.develop = d;
  settings = build(stack);
  for (const char* entry :
       {"Exposure2012 =  1.50", "Contrast2012 =  30", "Highlights2012 =  40", "Whites2012 =  5", "Blacks2012 =  0"})
    EXPECT_TRUE(hasEntry(settings.text, entry)) << entry;

  // A failing temperature model keeps the source's own white balance, its tint (40 of ±100) on
  // Lightroom's scale of ±150.
  stack.develop = withWhiteBalance(WBModel::TemperatureAndTint, WhiteBalance::custom, 6500, 40);
  settings = build(stack);
  EXPECT_TRUE(hasEntry(settings.text, "CustomTemperature =  6500.00"));
  EXPECT_TRUE(hasEntry(settings.text, "CustomTint =  60.00")) << settings.text;
}

// Lightroom's luminance noise reduction is an amount: a source's amount, else the radius that
// stands for the strength (Photos', Capture One's), with its detail.
TEST_F(LightroomDevelopTextTest, LuminanceNoiseReductionTakesTheAmountElseTheRadius) {
  // When amount and radius are both present the amount wins, so the first case writes 30 and not
  // 20. An empty smoothing means that no such entry may exist.
  struct Case {
    const char* name;
    std::optional<double> amount, radius, detail;
    std::optional<std::string> smoothing;
  };
  const Case cases[] = {
      {"amount", 30, 20, 15, "LuminanceSmoothing =  30"},
      {"radius alone", std::nullopt, 20, 15, "LuminanceSmoothing =  20"},
      {"neither", std::nullopt, std::nullopt, 15, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto d = develop();
    d.details.isEnabled = true;
    d.details.noiseReductionAmount = c.amount;
    d.details.noiseReductionRadius = c.radius;
    d.details.noiseReductionDetail = c.detail;
    FixtureAdjustmentStack stack;
    stack.develop = d;
    const auto text = build(stack).text;
    if (c.smoothing) {
      EXPECT_TRUE(hasEntry(text, *c.smoothing)) << text;
      EXPECT_TRUE(hasEntry(text, "LuminanceNoiseReductionDetail =  15")) << text;
    } else {
      // A detail of 15 without amount or radius does not bring the entry into being. The bare key
      // is searched for, so an entry with any value would be noticed.
      EXPECT_EQ(text.find("LuminanceSmoothing"), std::string::npos) << text;
    }
  }
}

TEST_F(LightroomDevelopTextTest, TrainedFamilyWithoutItsModelFilesKeepsTheSourceValues) {
  // The Aperture family over a folder without its model files: every member gives no value.
  tests::TemporaryFolder empty;
  // Built without a usage record, as this test looks at the written values alone. The folder is
  // empty, so no prediction can come from a file.
  models = std::make_shared<LightroomMLModelContext>(LightroomModelFamily::aperture,
                                                     std::make_shared<ModelLibrary>(empty.path()));
  options.adjustDevelopSettingsUsingML = true;
  auto d = withWhiteBalance(WBModel::TemperatureAndTint, WhiteBalance::custom, 6500, 40);
  d.light.exposure = 0.8;
  d.light.contrast = -15;
  d.light.shadows = 12;
  d.color.vibrance = 7;
  FixtureAdjustmentStack stack;
  stack.develop = d;
  // The tint goes onto Lightroom's scale, as a model would put it.
  const auto text = build(stack).text;
  // The values pass through unchanged apart from their format, with the tint as the exception: 40
  // times 1.5 is 60. A missing model must not mean a missing conversion of scale.
  for (const char* entry : {"Exposure2012 =  0.80", "Contrast2012 =  -15", "Shadows2012 =  12", "Vibrance =  7",
                            "CustomTemperature =  6500.00", "CustomTint =  60.00"})
    EXPECT_TRUE(hasEntry(text, entry)) << entry;
}

// The shipped Aperture models: temperature and exposure carry over in their units, the tint goes
// onto Lightroom's scale as without models; what has no model is kept and said, per setting.
TEST_F(LightroomDevelopTextTest, ShippedModelsConvertWhatFollowsFromTheUnits) {
  // Collects both sides: the members that gave a value and those that were asked for in vain. The
  // two lists are checked separately below.
  auto usage = std::make_shared<ModelUsage>();
  // Reads the real model files from the source tree, so the test also fails when one of them is
  // missing or can no longer be loaded.
  models = std::make_shared<LightroomMLModelContext>(
      LightroomModelFamily::aperture,
      std::make_shared<ModelLibrary>(std::filesystem::path(TREMOLINE_SOURCE_DIR) / "resources" / "models", usage));
  options.adjustDevelopSettingsUsingML = true;
  auto d = withWhiteBalance(WBModel::TemperatureAndTint, WhiteBalance::custom, 6500, 40);
  d.light.exposure = 0.8;
  d.light.contrast = -15;
  d.color.vibrance = 7;
  FixtureAdjustmentStack stack;
  stack.develop = d;
  const auto text = build(stack).text;
  for (const char* entry : {"Exposure2012 =  0.80", "Contrast2012 =  -15", "Vibrance =  7",
                            "CustomTemperature =  6500.00", "CustomTint =  60.00"})
    EXPECT_TRUE(hasEntry(text, entry)) << entry;
  // Compared as a whole set, so a model that is added or dropped for one of the values set here
  // shows up as a failure and the expectation has to follow.
  EXPECT_EQ(usage->usedMembers(),
            (std::set<std::string>{"AA_LR_ExposureTuri", "AA_LR_TemperatureTuri", "AA_LR_TintTuri"}));
  const auto lines = modelShortfallTexts(usage->missingMembers());
  EXPECT_NE(
      std::find(lines.begin(), lines.end(), "contrast: carried as recorded, no model for Aperture → Lightroom Classic"),
      lines.end());
  EXPECT_NE(
      std::find(lines.begin(), lines.end(), "vibrance: carried as recorded, no model for Aperture → Lightroom Classic"),
      lines.end());
  // The colon is part of both searches: it ties the match to the setting's name at the head of a
  // line, so a line about "white balance offset:" would not be mistaken for one about the white
  // balance itself.
  for (const auto& line : lines) {
    EXPECT_EQ(line.find("white balance:"), std::string::npos) << line;
    EXPECT_EQ(line.find("exposure:"), std::string::npos) << line;
  }
}

TEST_F(LightroomDevelopTextTest, GreyLookMixerValues) {
  auto d = develop();
  d.bwChannelMixer.isEnabled = true;
  // The eight amounts stand in the order red, orange, yellow, green, aqua, blue, purple, magenta.
  // Lightroom's mixer ends at 100 either way, so 130 is written as 100 and -150 as -100, and 0.4
  // becomes 0.
  d.bwChannelMixer.bwColorMix = ColorMix::full(CatalogType::aperture(), 130, 10, -20, 30, 40, -150, 0.4, 60);
  FixtureAdjustmentStack stack;
  stack.develop = d;
  auto settings = build(stack);
  EXPECT_EQ(settings.grayscale, 1);
  for (const char* entry : {"GrayMixerRed =  100", "GrayMixerOrange =  10", "GrayMixerYellow =  -20",
                            "GrayMixerGreen =  30", "GrayMixerAqua =  40", "GrayMixerBlue =  -100",
                            "GrayMixerPurple =  0", "GrayMixerMagenta =  60", "ConvertToGrayscale = true"})
    EXPECT_TRUE(hasEntry(settings.text, entry)) << entry;
  EXPECT_TRUE(contains(settings.text, "Name = \"Adobe Monochrome\""));

  // An RGB mix goes through the grey-mix model (identity here), asked even without models.
  d.bwChannelMixer.bwColorMix = ColorMix::rgb(CatalogType::aperture(), 30, 59, 11);
  stack.develop = d;
  settings = build(stack);
  // Red and green arrive under their own names, 30 and 59. Yellow, which an RGB mix does not have,
  // is written as 0 and not left out.
  EXPECT_TRUE(hasEntry(settings.text, "GrayMixerRed =  30"));
  EXPECT_TRUE(hasEntry(settings.text, "GrayMixerGreen =  59"));
  EXPECT_TRUE(hasEntry(settings.text, "GrayMixerYellow =  0"));

  // Capture One's six channels all reach the model: one that moves only yellow and cyan keeps them.
  d.bwChannelMixer.bwColorMix = ColorMix::captureOne(CatalogType::captureOne(), 0, 0, 0, -15, 0, 20);
  // The amounts of this mix are found again by position: the fourth, -15, as aqua and the sixth,
  // 20, as yellow. Red, green and blue are all 0 here, so a conversion that looked at those three
  // alone would lose the whole mix.
  stack.develop = d;
  settings = build(stack);
  for (const char* entry : {"GrayMixerRed =  0", "GrayMixerYellow =  20", "GrayMixerAqua =  -15",
                            "GrayMixerMagenta =  0", "GrayMixerOrange =  0", "GrayMixerPurple =  0"})
    EXPECT_TRUE(hasEntry(settings.text, entry)) << entry << "\n" << settings.text;

  // A failing grey-mix model: no mixer entries, the monochrome look all the same.
  models = std::make_shared<testing::FailingModelContext>();
  // The stack is the same as before and the models alone have changed, so the missing mixer
  // entries are due to the failure. The version must not turn back to colour because of it.
  settings = build(stack);
  EXPECT_FALSE(contains(settings.text, "GrayMixerRed"));
  EXPECT_TRUE(hasEntry(settings.text, "ConvertToGrayscale = true"));
  EXPECT_EQ(settings.grayscale, 1);

  // Photos' own black and white (a strength and a tone, no channel mix) is one of untouched
  // channels: no mixer entries, and the version stays grey.
  models = std::make_shared<EyeMLModelContext>(CatalogType::aperture());
  // Takes the channel mix away while the group stays enabled. Grey then rests on the enabled group
  // and the Photos mix set on the next line, with no channel amounts to write.
  d.bwChannelMixer.bwColorMix = nullptr;
  d.bwChannelMixer.applePhotoColorMix = ApplePhotosColorMix{};
  // An exposure and the models are added, so a grey version without a channel mix also goes
  // through the conversion with models in use.
  d.light.exposure = 0.5;
  stack.develop = d;
  options.adjustDevelopSettingsUsingML = true;
  settings = build(stack);
  EXPECT_FALSE(contains(settings.text, "GrayMixerRed"));
  EXPECT_TRUE(hasEntry(settings.text, "ConvertToGrayscale = true"));
  EXPECT_EQ(settings.grayscale, 1);
  // Read back as well, because an entry in the text helps only if the reader takes the version for
  // grey too.
  EXPECT_EQ(decoded(settings.text).ConvertToGrayscale, true);
}

TEST_F(LightroomDevelopTextTest, CurvesSkipRepeatedPointsAndSuppressTheLinearBlock) {
  auto d = develop();
  d.curves.isEnabled = true;
  // The second point has the same x as the first and is dropped, the earlier one being kept. Three
  // points are left, which makes the six numbers expected below.
  d.curves.rgbCurve = Curve{std::make_shared<DGControlPoint>(0, 0), std::make_shared<DGControlPoint>(0, 0.1),
                            std::make_shared<DGControlPoint>(0.5, 0.5), std::make_shared<DGControlPoint>(1, 1)};
  d.curves.redCurve = Curve{std::make_shared<DGControlPoint>(0, 0), std::make_shared<DGControlPoint>(1, 1)};
  FixtureAdjustmentStack stack;
  stack.develop = d;
  auto settings = build(stack);
  // Coordinates from 0 to 1 are written on a scale of 255 as a flat list of x and y, so (0.5, 0.5)
  // becomes 127.5, 127.5. The line breaks inside the braces are part of the entry and have to
  // match.
  EXPECT_TRUE(hasEntry(settings.text, "ToneCurvePV2012 = { 0,\n0,\n127.5,\n127.5,\n255,\n255 }"));
  EXPECT_TRUE(hasEntry(settings.text, "ToneCurvePV2012Red = { 0,\n0,\n255,\n255 }"));
  EXPECT_TRUE(hasEntry(settings.text, "ToneCurveName2012 = \"Custom\""));
  // The names "Custom" and "Linear" share one key, so both blocks in one text would give that key
  // two values.
  EXPECT_FALSE(contains(settings.text, "ToneCurveName2012 = \"Linear\""));
  EXPECT_EQ(settings.hasDevelopAdjustments, 1);

  // An enabled group without curves: its name and straight channels, and no linear block either.
  d.curves.rgbCurve.reset();
  d.curves.redCurve.reset();
  stack.develop = d;
  settings = build(stack);
  EXPECT_TRUE(hasEntry(settings.text, "ToneCurveName2012 = \"Custom\""));
  EXPECT_TRUE(hasEntry(settings.text, "ToneCurvePV2012 = { 0,\n0,\n255,\n255 }"));
  EXPECT_FALSE(contains(settings.text, "ToneCurveName2012 = \"Linear\""));
  // An enabled group without any curve gives the straight line from 0 to 255, and that does not
  // count as an adjustment.
  EXPECT_EQ(settings.hasDevelopAdjustments, -1);
}

// The colour look holds a point curve of its own: a channel the source has no curve for is written
// straight, so the reader does not take the look's curve for the photo's.
TEST_F(LightroomDevelopTextTest, ACurveGroupReadsBackWithoutTheLooksOwnCurve) {
  // Neither end of this curve lies on the straight line, so it cannot be confused with the
  // straight curve written for the other channels.
  const Curve red{std::make_shared<DGControlPoint>(0, 0.1), std::make_shared<DGControlPoint>(1, 0.9)};
  const struct {
    const char* name;
    std::optional<Curve> red;
  } cases[] = {{"only a red curve", red}, {"no curve at all", std::nullopt}};
  for (const auto& c : cases) {
    auto d = develop();
    d.curves.isEnabled = true;
    d.curves.redCurve = c.red;
    FixtureAdjustmentStack stack;
    stack.develop = d;
    // toneCurves takes a whole record; the text is the one field filled in, so the curves it
    // returns can come from nowhere else.
    Adobe_imageDevelopSettings record;
    record.text = build(stack).text;
    const auto curves = toneCurves(record);
    // A channel without a curve passes just as one with the two points (0, 0) and (1, 1) does,
    // since both leave the photo unchanged. Anything else would mean that a curve not belonging to
    // the photo was picked up.
    const auto straight = [](const std::optional<DGControlPointList>& curve) {
      if (!curve) return true;
      return curve->size() == 2 && (*curve)[0]->x() == 0 && (*curve)[0]->y() == 0 && (*curve)[1]->x() == 1 &&
             (*curve)[1]->y() == 1;
    };
    EXPECT_TRUE(straight(curves.rgb)) << c.name;
    EXPECT_TRUE(straight(curves.green)) << c.name;
    EXPECT_TRUE(straight(curves.blue)) << c.name;
    if (c.red) {
      // Stops this test before the optional is dereferenced, should the red curve be missing.
      ASSERT_TRUE(curves.red) << c.name;
      ASSERT_EQ(curves.red->size(), 2u);
      // Compared with a tolerance, as 0.1 has been multiplied by 255, written as text and divided
      // again on the way.
      EXPECT_NEAR((*curves.red)[0]->y(), 0.1, 1e-9);
      EXPECT_NEAR((*curves.red)[1]->y(), 0.9, 1e-9);
    } else {
      EXPECT_TRUE(straight(curves.red)) << c.name;
    }
  }
}

TEST_F(LightroomDevelopTextTest, EntriesAreSortedAndWrapped) {
  auto d = develop();
  d.light.exposure = 1;
  d.vignetting = CreativeVignetting{};
  d.vignetting->isEnabled = true;
  d.vignetting->type = VignettingType::PaintOverlay;
  FixtureAdjustmentStack stack;
  stack.develop = d;
  const auto text = build(stack).text;
  // A search that ends at position 0 is a check for a prefix: the opening has to stand at the very
  // start of the text.
  ASSERT_EQ(text.rfind("s = { \n ", 0), 0u);
  // Guards the next line: with fewer than three characters the unsigned subtraction would wrap
  // round and substr would throw.
  ASSERT_GE(text.size(), 3u);
  EXPECT_EQ(text.substr(text.size() - 3), " \n}");
  // The blank after "Exposure" is byte 0x20 and the "2" of "Exposure2012" is 0x32, so the shorter
  // key comes first. In the same way "LensProfileSetup" precedes "Look", because "e" comes before
  // "o".
  EXPECT_LT(text.find(",\nExposure =  1.00"), text.find(",\nExposure2012 =  1.00"));
  EXPECT_LT(text.find(",\nLensProfileSetup ="), text.find(",\nLook = {"));
  // PaintOverlay is written as style 3. Midpoint and feather were not set on the vignette and come
  // out as 50.
  EXPECT_TRUE(hasEntry(text, "PostCropVignetteStyle =  3"));
  EXPECT_TRUE(hasEntry(text, "PostCropVignetteMidpoint =  50"));
  EXPECT_TRUE(hasEntry(text, "PostCropVignetteFeather =  50"));
}

// The entries' order is their bytes' order, wherever two entries first differ: within the first
// sixteen bytes, after them, one the start of the other, a byte above 0x7F, a zero byte.
TEST(LightroomDevelopSettingsText, EntriesComeInTheOrderOfTheirBytes) {
  using namespace std::string_literals;
  // Lists that part at different depths: keys that differ early, a string of exactly sixteen bytes
  // beside longer ones, an entry that is the start of another, and two equal entries that must
  // both stay. The s suffix keeps the bytes after a zero byte, which a plain literal turned into a
  // string would lose.
  const std::vector<std::vector<std::string>> cases{
      {"Exposure2012 =  1.00", "Exposure =  1.00", "Contrast = 0"},
      {"ColorGradeMidtoneLum = 0", "ColorGradeMidtoneHue = 0", "ColorGradeMidtoneHue = -1"},
      {"HueAdjustmentAqua = 1", "HueAdjustmentAqua = 10", "HueAdjustmentAqua", "HueAdjustmentAqu"},
      {"SharpenEdgeMasking = 0", "SharpenDetail = 25", "Sharpness = 40", "Sharpen"},
      {"Name = \"\xC3\xA9t\xC3\xA9\"", "Name = \"ete\"", "Name = \"\x7F\""},
      {"A\0B"s, "A"s, "A\0"s, "A\x01"s, "A\0A"s},
      {"0123456789abcdefX", "0123456789abcdef", "0123456789abcdeg", "0123456789abcdefW"},
      {"Same = 1", "Same = 1", "Other = 2"},
      {},
  };
  for (const auto& entries : cases) {
    auto expected = entries;
    // std::string compares its characters as unsigned bytes, so 0xC3 sorts after 0x7F even where
    // char is signed. This makes std::sort the yardstick for the writer's own order.
    std::sort(expected.begin(), expected.end());
    std::string text = "s = { \n ";
    // The separator goes in front of each entry but the first, so nothing trails the last one. An
    // empty list leaves the opening directly followed by the closing.
    for (std::size_t i = 0; i < expected.size(); ++i) text += (i > 0 ? ",\n" : "") + expected[i];
    text += " \n}";
    EXPECT_EQ(lightroomDevelopSettingsText(entries), text) << ::testing::PrintToString(entries);
  }
}

TEST_F(LightroomDevelopTextTest, TargetGenerationEntries) {
  FixtureAdjustmentStack stack;
  // The generation decides which fixed entries are written as well as the version: for v9 that is
  // "12.2" with a grey-mix switch, for v12 it is "15.0" without the switch but with grain and
  // sharpening defaults.
  options.targetLibraryVersion = LRLibraryVersion::v9;
  auto text = build(stack).text;
  EXPECT_TRUE(hasEntry(text, "AutoGrayscaleMix = false"));
  EXPECT_TRUE(hasEntry(text, "Version = \"12.2\""));
  // The separator in front and the " =" behind pin the whole key, so a longer key such as
  // "ColorNoiseReductionDetail" cannot count as "ColorNoiseReduction".
  for (const char* key : {"GrainSize", "Sharpness", "LuminanceNoiseReductionContrast", "ColorNoiseReduction"})
    EXPECT_FALSE(contains(text, std::string(",\n") + key + " =")) << key;
  options.targetLibraryVersion = LRLibraryVersion::v12;
  text = build(stack).text;
  EXPECT_TRUE(hasEntry(text, "GrainSize = 25"));
  EXPECT_TRUE(hasEntry(text, "Version = \"15.0\""));
  EXPECT_FALSE(contains(text, "AutoGrayscaleMix"));
}

// A source's sharpening goes onto Lightroom's scales in place of the generation's fixed amount, and
// reads back as it was; the source application's own default sharpening leaves Lightroom's.
TEST_F(LightroomDevelopTextTest, SharpeningIsWrittenAndReadsBack) {
  auto d = develop();
  d.details.isEnabled = true;
  // Lightroom's sharpening runs on other scales: 40 times 1.5 is written as 60, a radius of 15
  // divided by ten as 1.500000, and the detail of 70 as it is.
  d.details.sharpening = 40;
  d.details.sharpeningRadius = 15;
  d.details.sharpeningDetail = 70;
  FixtureAdjustmentStack stack;
  stack.develop = d;
  // v12 writes a fixed sharpening when the source has none and v9 writes none, so the source's
  // values once replace an entry and once are added.
  for (const auto target : {LRLibraryVersion::v12, LRLibraryVersion::v9}) {
    options.targetLibraryVersion = target;
    const auto result = build(stack);
    const auto& text = result.text;
    SCOPED_TRACE(text);
    EXPECT_TRUE(hasEntry(text, "Sharpness =  60"));
    EXPECT_TRUE(hasEntry(text, "SharpenRadius =  1.500000"));
    EXPECT_TRUE(hasEntry(text, "SharpenDetail =  70"));
    // The fixed default has a single blank after the equals sign. Finding it beside the converted
    // entry would mean that the key stands twice and the reader has to pick one.
    EXPECT_FALSE(hasEntry(text, "Sharpness = 40")) << "one entry per key";
    EXPECT_EQ(result.hasDevelopAdjustments, 1);
    PhotoDevelopmentAdjustment back(CatalogType::lightroom());
    // Starts from an empty Lightroom adjustment, so every value checked below must come out of the
    // text: 60 goes back to 40 and 1.5 to 15.
    applyLightroomSettings(back, decoded(text), false);
    EXPECT_DOUBLE_EQ(back.details.sharpening.value_or(0), 40);
    EXPECT_DOUBLE_EQ(back.details.sharpeningRadius.value_or(0), 15);
    EXPECT_DOUBLE_EQ(back.details.sharpeningDetail.value_or(0), 70);
  }
}

// A version without sharpening of its own gets Lightroom's default for its kind of file, which the
// reader reads back as no edit: raw files are sharpened by default, rendered ones are not.
TEST_F(LightroomDevelopTextTest, UnsharpenedVersionsReadBackAsLightroomsDefault) {
  struct Case {
    const char* name;
    bool isRaw, sourceDefault;
    std::vector<const char*> entries;
  };
  // The raw defaults as fixed entries, with one blank after the equals sign, in contrast to
  // converted values.
  const std::vector<const char*> raw{"Sharpness = 40", "SharpenRadius = 1", "SharpenDetail = 25",
                                     "SharpenEdgeMasking = 0"};
  const std::vector<Case> cases{
      {"rendered, nothing set", false, false, {"Sharpness = 0"}},
      {"rendered, the source's default", false, true, {"Sharpness = 0"}},
      {"raw, nothing set", true, false, raw},
      {"raw, the source's default", true, true, raw},
  };
  options.targetLibraryVersion = LRLibraryVersion::v12;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto d = develop();
    d.details.isEnabled = true;
    if (c.sourceDefault) {
      // With this mark the 40 below counts as the source application's default and not as an edit.
      // It is not scaled to 60; the text gets the same entries as a version with nothing set.
      d.details.isDefaultSharpeningForApp = true;
      d.details.sharpening = 40;
    }
    FixtureAdjustmentStack stack;
    stack.develop = d;
    options.isRaw = c.isRaw;
    const auto text = build(stack).text;
    for (const auto* entry : c.entries) EXPECT_TRUE(hasEntry(text, entry)) << entry;
    // A rendered file gets "Sharpness = 0" and none of the detail settings, as there is nothing
    // for them to act on.
    if (!c.isRaw) {
      EXPECT_FALSE(contains(text, "SharpenDetail"));
    }
    PhotoDevelopmentAdjustment back(CatalogType::lightroom());
    // The reader has to be told the same kind of file as the writer, because the default it
    // recognises depends on it: 40 for a raw file, 0 for a rendered one.
    applyLightroomSettings(back, decoded(text), c.isRaw);
    EXPECT_TRUE(back.details.isDefaultSharpeningForApp) << text;
  }
}

// Noise reduction a source set is written in place of the generation's defaults, and reads back.
TEST_F(LightroomDevelopTextTest, NoiseReductionIsWrittenAndReadsBack) {
  auto d = develop();
  d.details.isEnabled = true;
  // These six values keep their numbers on the way to Lightroom and back, unlike the sharpening,
  // which is scaled.
  d.details.noiseReductionAmount = 35;
  d.details.noiseReductionDetail = 60;
  d.details.noiseReductionContrast = 20;
  d.details.colorNoiseReduction = 40;
  d.details.colorNoiseReductionDetail = 70;
  d.details.colorNoiseReductionSmoothness = 55;
  FixtureAdjustmentStack stack;
  stack.develop = d;
  for (const auto target : {LRLibraryVersion::v12, LRLibraryVersion::v9}) {
    options.targetLibraryVersion = target;
    const auto result = build(stack);
    const auto& text = result.text;
    SCOPED_TRACE(text);
    EXPECT_TRUE(hasEntry(text, "LuminanceSmoothing =  35"));
    EXPECT_TRUE(hasEntry(text, "LuminanceNoiseReductionDetail =  60"));
    EXPECT_TRUE(hasEntry(text, "LuminanceNoiseReductionContrast =  20"));
    EXPECT_TRUE(hasEntry(text, "ColorNoiseReduction =  40"));
    // The fixed defaults of the generation must have given way to the source's values. In v9,
    // which has none of these defaults, the same entries are simply added.
    EXPECT_FALSE(hasEntry(text, "ColorNoiseReduction = 25")) << "one entry per key";
    EXPECT_FALSE(hasEntry(text, "LuminanceNoiseReductionContrast = 0"));
    EXPECT_EQ(result.hasDevelopAdjustments, 1);
    PhotoDevelopmentAdjustment back(CatalogType::lightroom());
    applyLightroomSettings(back, decoded(text), true);
    EXPECT_EQ(back.details.noiseReductionAmount, 35);
    EXPECT_EQ(back.details.noiseReductionDetail, 60);
    EXPECT_EQ(back.details.noiseReductionContrast, 20);
    EXPECT_EQ(back.details.colorNoiseReduction, 40);
    EXPECT_EQ(back.details.colorNoiseReductionDetail, 70);
    EXPECT_EQ(back.details.colorNoiseReductionSmoothness, 55);
  }
  // Without values the generation's defaults stand, and read back as no edit.
  options.targetLibraryVersion = LRLibraryVersion::v12;
  FixtureAdjustmentStack plain;
  plain.develop = develop();
  const auto text = build(plain).text;
  // The fixed default of v12. The loop above ended with v9, where this entry is not written, so
  // the target had to be set back first.
  EXPECT_TRUE(hasEntry(text, "ColorNoiseReduction = 25"));
  EXPECT_FALSE(contains(text, "LuminanceSmoothing"));
  // Unlike the sharpening default, this one is read as no edit for raw and rendered files alike.
  for (const bool raw : {true, false}) {
    PhotoDevelopmentAdjustment back(CatalogType::lightroom());
    applyLightroomSettings(back, decoded(text), raw);
    EXPECT_FALSE(back.details.colorNoiseReduction) << raw;
    EXPECT_FALSE(back.details.noiseReductionAmount) << raw;
  }
}

TEST_F(LightroomDevelopTextTest, CropCases) {
  // A case without a size does not by itself demand that none is returned: "straighten -5 alone"
  // does get one, which is checked after the loop. Only the width text "uncropped" requires the
  // cropped size to be missing.
  struct Case {
    const char* name;
    std::optional<CropAdjustment> crop;
    std::optional<StraightenAdjustment> straighten;
    std::vector<std::string> entries;
    std::vector<std::string> absent;
    std::optional<core::CGSize> size;
    std::string widthText;
    bool fromCrop;
  };
  // The edges are fractions of the master: left is 1000 / 4000 = 0.25, right (1000 + 2000) / 4000
  // = 0.75, and top and bottom follow from 750 and 1500 over 3000 in the same way. The rectangle
  // sits in the middle, so these numbers do not show from which side the origin is counted.
  CropAdjustment crop;
  crop.isEnabled = true;
  crop.originalSize = {4000, 3000};
  crop.newSize = {2000, 1500};
  crop.origin = {1000, 750};
  StraightenAdjustment zero;
  zero.isEnabled = true;
  StraightenAdjustment minusFive = zero;
  minusFive.rotation = -5;
  CropAdjustment disabledCrop = crop;
  disabledCrop.isEnabled = false;
  StraightenAdjustment disabledStraighten = minusFive;
  disabledStraighten.isEnabled = false;
  // The written angle is the rotation with its sign turned: -5 gives 5.000000, and 0 gives
  // -0.000000, the negated zero keeping its sign in the text. A rotation of 0 still writes all
  // four edges at the full frame, while one of -5 leaves top and bottom out.
  const Case cases[] = {
      {"crop",
       crop,
       std::nullopt,
       {"CropTop =  0.250000", "CropBottom =  0.750000", "CropRight =  0.750000", "CropLeft =  0.250000",
        "CropConstrainAspectRatio = true"},
       {"CropAngle"},
       core::CGSize{2000, 1500},
       "2000.0",
       true},
      {"straighten 0 alone",
       std::nullopt,
       zero,
       {"CropAngle =  -0.000000", "CropLeft =  0.000000", "CropRight =  1.000000", "CropTop =  0.000000",
        "CropBottom =  1.000000"},
       {},
       core::CGSize{4000, 3000},
       "4000.0",
       false},
      {"straighten -5 alone",
       std::nullopt,
       minusFive,
       {"CropAngle =  5.000000", "CropConstrainAspectRatio = true"},
       {"CropTop", "CropBottom"},
       std::nullopt,
       "",
       false},
      {"both disabled", disabledCrop, disabledStraighten, {}, {"Crop"}, std::nullopt, "uncropped", false},
      // A straighten turned off (Aperture keeps one beside its crop) leaves the crop upright.
      {"crop with a disabled straighten",
       crop,
       disabledStraighten,
       {"CropTop =  0.250000", "CropBottom =  0.750000", "CropRight =  0.750000", "CropLeft =  0.250000"},
       {"CropAngle"},
       core::CGSize{2000, 1500},
       "2000.0",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto conversion = lightroomCropEntries(c.crop, c.straighten, 4000, 3000);
    std::string joined;
    for (const auto& entry : conversion.entries) joined += entry + "\n";
    // The line break after the entry pins its end, so a value with further digits would not pass.
    // The absent parts are matched without it: "Crop" alone rules out any crop entry.
    for (const auto& entry : c.entries) EXPECT_TRUE(contains(joined, entry + "\n")) << entry << "\nin\n" << joined;
    for (const auto& part : c.absent) EXPECT_FALSE(contains(joined, part)) << part;
    // True only when an enabled crop supplied the rectangle. The automatic crop of a straighten
    // reports false although it can have a cropped size.
    EXPECT_EQ(conversion.fromEnabledCrop, c.fromCrop);
    if (c.size) {
      ASSERT_TRUE(conversion.croppedSize);
      EXPECT_EQ(*conversion.croppedSize, *c.size);
    } else if (c.widthText == "uncropped") {
      EXPECT_FALSE(conversion.croppedSize);
    }
    if (!c.widthText.empty()) {
      EXPECT_EQ(lightroomCroppedWidthText(conversion.croppedSize), c.widthText);
    }
  }
  // -5 degrees: only the horizontal edges, and a cropped size inside the master.
  const auto tilted = lightroomCropEntries(std::nullopt, minusFive, 4000, 3000);
  ASSERT_TRUE(tilted.croppedSize);
  EXPECT_LT(tilted.croppedSize->width, 4000);
  // The angle, the aspect ratio entry and the left and right edges.
  EXPECT_EQ(tilted.entries.size(), 4u);
  // The master's size unknown: the angle alone.
  const auto unknown = lightroomCropEntries(std::nullopt, minusFive, std::nullopt, 3000);
  // Two entries fewer than above: without the master's width the left and right edges cannot be
  // worked out, nor can a cropped size.
  EXPECT_EQ(unknown.entries.size(), 2u);
  EXPECT_FALSE(unknown.croppedSize);
  // The width keeps its fraction, and a whole one is written with ".0" as in the table above.
  EXPECT_EQ(lightroomCroppedWidthText(core::CGSize{2999.5, 10}), "2999.5");
}

// The automatic crop of a straighten alone lies inside a landscape image and is read back as
// automatic, not as the user's crop, also on a small image where rounding up to whole pixels is
// felt.
TEST(LightroomCropEntries, AStraightenAloneReadsBackAsTheAutomaticCrop) {
  struct Case {
    double width, height, degrees;
  };
  // Both turning directions and two sizes with the same 3:2 shape. One pixel is 1/24 of the small
  // image's width, so rounding moves its edges far more than those of the large one.
  const Case cases[] = {{6000, 4000, 2.5}, {6000, 4000, -5}, {24, 16, 3.5}, {24, 16, -3.5}};
  const EyeMLModelContext models(CatalogType::aperture());
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " at " + std::to_string(c.degrees));
    FixtureAdjustmentStack stack;
    stack.straighten = StraightenAdjustment{};
    stack.straighten->isEnabled = true;
    stack.straighten->rotation = c.degrees;
    LRDevelopSettingsOptions options;
    // The edges are written only when the master's size is known, so both sides have to be given.
    options.masterFileWidth = c.width;
    options.masterFileHeight = c.height;
    const auto written = lightroomDevelopSettings(stack, options, models);
    ASSERT_TRUE(written.croppedSize);
    EXPECT_LE(written.croppedSize->width, c.width);
    const auto settings = decoded(written.text);
    // A missing edge stands for the full frame, 0 on the left and 1 on the right, hence these
    // fallbacks.
    EXPECT_GE(settings.CropLeft.value_or(0), 0);
    EXPECT_LE(settings.CropRight.value_or(1), 1);
    // The reader compares the edges with the automatic crop for this size and angle. If the two
    // calculations drift apart, a straightened photo would come back with a crop its user never
    // made.
    EXPECT_TRUE(settings.cropIsFullFrameOrSynthetic(core::CGSize{c.width, c.height}));
  }
}

// A crop derived from the rotation is that rotation's automatic crop: it is written as the
// straighten alone is (none without one) and reads back as automatic, whatever rectangle the source
// kept; a user's crop with an angle reads back on the same pixels.
TEST(LightroomCropEntries, ACropDerivedFromTheRotationIsWrittenAsItsAutomaticCrop) {
  struct Case {
    double width, height;
    std::optional<double> degrees;
  };
  // The last case has no angle at all: a crop marked as derived from a rotation that does not
  // exist must vanish completely.
  const Case cases[] = {{6000, 4000, 2.5}, {6000, 4000, -5}, {16, 12, 3.5}, {16, 12, std::nullopt}};
  const EyeMLModelContext models(CatalogType::aperture());
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " at " +
                 (c.degrees ? std::to_string(*c.degrees) : "no angle"));
    // The yardstick: the same stack with the straighten alone. The crops below are added to copies
    // of it.
    FixtureAdjustmentStack straightened;
    if (c.degrees) {
      straightened.straighten = StraightenAdjustment{};
      straightened.straighten->isEnabled = true;
      straightened.straighten->rotation = *c.degrees;
    }
    LRDevelopSettingsOptions options;
    options.masterFileWidth = c.width;
    options.masterFileHeight = c.height;
    // A DxO crop in fractions and a Lightroom one in pixels, neither the automatic rectangle.
    for (const auto& [original, origin, size] :
         {std::tuple{core::CGSize{1, 1}, core::CGPoint{0.1, 0.2}, core::CGSize{0.5, 0.6}},
          std::tuple{core::CGSize{c.width, c.height}, core::CGPoint{c.width / 8, c.height / 8},
                     core::CGSize{c.width / 2, c.height / 2}}}) {
      auto synthetic = straightened;
      synthetic.crop = CropAdjustment{};
      synthetic.crop->isEnabled = true;
      // This mark is what makes the writer ignore the rectangle. The two rectangles differ in unit
      // and place, yet both must give the text of the straighten alone.
      synthetic.crop->isSyntheticFromRotation = true;
      synthetic.crop->originalSize = original;
      synthetic.crop->origin = origin;
      synthetic.crop->newSize = size;
      const auto alone = lightroomDevelopSettings(straightened, options, models);
      const auto written = lightroomDevelopSettings(synthetic, options, models);
      EXPECT_EQ(written.text, alone.text);
      EXPECT_EQ(written.croppedSize, alone.croppedSize);
      EXPECT_TRUE(decoded(written.text).cropIsFullFrameOrSynthetic(core::CGSize{c.width, c.height}));
      // Without an angle there is no automatic crop, so the version stays uncropped despite the
      // enabled crop in its stack.
      if (!c.degrees) {
        EXPECT_FALSE(written.croppedSize);
      }
    }
    // The user's crop, in the bounding box of the turned image, comes back within half a pixel.
    auto user = straightened;
    // The synthetic mark is left alone here, so the rectangle counts as the user's own. For 6000 x
    // 4000 it starts at 1500, 1000 and measures 3000 x 2000.
    user.crop = CropAdjustment{};
    user.crop->isEnabled = true;
    user.crop->originalSize = {c.width, c.height};
    user.crop->origin = {std::round(c.width / 4), std::round(c.height / 4)};
    user.crop->newSize = {std::round(c.width / 2), std::round(c.height / 2)};
    const auto written = lightroomDevelopSettings(user, options, models);
    ASSERT_TRUE(written.croppedSize);
    const auto settings = decoded(written.text);
    // The opposite of the synthetic case: a reader that took this for the automatic crop would
    // drop the user's work.
    EXPECT_FALSE(settings.cropIsFullFrameOrSynthetic(core::CGSize{c.width, c.height}));
    CropAdjustment back;
    // The text holds fractions and an angle but no pixels, so the master's size and the cropped
    // size are filled in before the crop is applied.
    back.originalSize = {c.width, c.height};
    back.newSize = *written.croppedSize;
    applyLightroomCrop(back, settings);
    EXPECT_FALSE(back.isSyntheticFromRotation);
    EXPECT_NEAR(back.origin.x, user.crop->origin.x, 0.5);
    EXPECT_NEAR(back.origin.y, user.crop->origin.y, 0.5);
    EXPECT_NEAR(back.newSize.width, user.crop->newSize.width, 0.5);
    EXPECT_NEAR(back.newSize.height, user.crop->newSize.height, 0.5);
  }
}

// The develop settings of a version whose master is turned a quarter: Lightroom's edges are
// fractions of the file as stored, so the automatic crop is of the stored shape (landscape here),
// not of the turned one; without the stored size the displayed one stands.
TEST(LightroomVersionDevelopSettings, TheAutomaticCropIsOfTheFileAsStored) {
  // The file is 6000 x 4000 as stored and 4000 x 6000 as displayed. The flag decides whether the
  // stored size is known, so one class serves both halves of the test.
  class TurnedMaster final : public testing::BlankMaster {
   public:
    explicit TurnedMaster(bool stored) : stored_(stored) {}
    std::string uuid() const override { return "M"; }
    std::optional<std::string> fileName() const override { return "IMG_1.jpg"; }
    std::optional<CGFloat> fileWidth() const override { return stored_ ? std::optional<CGFloat>(6000) : std::nullopt; }
    std::optional<CGFloat> fileHeight() const override { return stored_ ? std::optional<CGFloat>(4000) : std::nullopt; }
    std::optional<CGFloat> pixelWidth() const override { return 4000; }
    std::optional<CGFloat> pixelHeight() const override { return 6000; }

   private:
    bool stored_;
  };
  // Reports the displayed, upright size of the master together with the quarter turn, which makes
  // it easy to tell from the result which of the two sizes was used.
  class TurnedVersion final : public testing::BlankVersion {
   public:
    std::string uuid() const override { return "V"; }
    std::string masterUuid() const override { return "M"; }
    std::optional<CGFloat> masterPixelWidth() const override { return 4000; }
    std::optional<CGFloat> masterPixelHeight() const override { return 6000; }
    std::optional<int> rotation() const override { return 90; }
  };
  FixtureAdjustmentStack stack;
  stack.straighten = StraightenAdjustment{};
  stack.straighten->isEnabled = true;
  stack.straighten->rotation = 2.5;
  const LRTaskContext context(CatalogType::captureOne(), LRLibraryVersion::v12, nullptr, "/x/Trip", 1, false, true);
  const TurnedVersion version;
  // With the stored size known the crop is worked out on 6000 x 4000, so it has to be wider than
  // high and be recognised as automatic for that shape.
  const auto stored = lightroomVersionDevelopSettings(version, TurnedMaster(true), stack, context);
  ASSERT_TRUE(stored.croppedSize);
  EXPECT_GT(stored.croppedSize->width, stored.croppedSize->height);
  EXPECT_TRUE(decoded(stored.text).cropIsFullFrameOrSynthetic(core::CGSize{6000, 4000}));
  // The file size is now missing, so the displayed 4000 x 6000 is all there is, and the crop comes
  // out higher than wide.
  const auto displayed = lightroomVersionDevelopSettings(version, TurnedMaster(false), stack, context);
  ASSERT_TRUE(displayed.croppedSize);
  EXPECT_LT(displayed.croppedSize->width, displayed.croppedSize->height);
}

TEST(LightroomVersionOrientation, FromRotationMasterOrientationAndFlip) {
  using O = EXIF::EXIFOrientation;
  FixtureAdjustmentStack flipped;
  flipped.flip = FlipAdjustment{};
  flipped.flip->isEnabled = true;
  flipped.flip->type = FlipType::FlipHorizontal;
  // A copy of the flipped stack with the flip turned off, which has to act as if there were no
  // flip at all.
  FixtureAdjustmentStack disabledFlip = flipped;
  disabledFlip.flip->isEnabled = false;
  struct Case {
    std::optional<int> rotation;
    std::optional<O> master;
    // May be null for a version without a stack. The pointers lead to the locals above, which
    // outlive the table.
    const ImageAdjustmentStack* stack;
    LRImageOrientation expected;
  };
  // A rotation of the version takes precedence and the master's orientation fills in when there is
  // none. 45 is not a quarter turn: it counts as unturned, and the master's own turn is not used
  // in its place. The mirrored LeftTop gives just its turn here, as the call names no file
  // orientation.
  const Case cases[] = {
      {std::nullopt, O::LeftTop, nullptr, LRImageOrientation::BC},
      {std::nullopt, O::LeftTop, &flipped, LRImageOrientation::AD},
      {45, O::RightTop, nullptr, LRImageOrientation::AB},
      {180, std::nullopt, nullptr, LRImageOrientation::CD},
      {270, std::nullopt, &disabledFlip, LRImageOrientation::DA},
      {std::nullopt, O::LeftBottom, nullptr, LRImageOrientation::DA},
      {std::nullopt, std::nullopt, &flipped, LRImageOrientation::BA},
  };
  for (const auto& c : cases)
    EXPECT_EQ(lightroomVersionOrientation(c.rotation, c.master, c.stack), c.expected)
        << rawValue(c.expected) << " rotation " << c.rotation.value_or(-1);
}

// A file's mirrored EXIF orientation shows in Lightroom only through a mirrored code. Its turn reads
// both ways round: a folder tree gives 5 as 90 degrees, Photos as 270.
TEST(LightroomVersionOrientation, AMirroredFileKeepsItsMirrorAtItsOwnTurn) {
  using O = EXIF::EXIFOrientation;
  using L = LRImageOrientation;
  FixtureAdjustmentStack flipped;
  flipped.flip = FlipAdjustment{};
  flipped.flip->isEnabled = true;
  flipped.flip->type = FlipType::FlipHorizontal;
  struct Case {
    std::optional<int> rotation;
    O file;
    const ImageAdjustmentStack* stack;
    L expected;
  };
  // The mirror is kept while the version's turn is one that the file's own orientation can stand
  // for. LeftTop therefore gives the same code at 90 and at 270, whereas TopRight at 90 was turned
  // later and gets the code of a plain quarter turn. An enabled flip in the stack replaces the
  // file's mirror and is not added to it.
  const Case cases[] = {
      {0, O::TopRight, nullptr, L::BA},
      {180, O::BottomLeft, nullptr, L::DC},
      {90, O::LeftTop, nullptr, L::CB},
      {270, O::LeftTop, nullptr, L::CB},
      {270, O::RightBottom, nullptr, L::AD},
      {90, O::RightBottom, nullptr, L::AD},
      {std::nullopt, O::TopRight, nullptr, L::BA},
      // Turned in the source since: the turn, as before.
      {90, O::TopRight, nullptr, L::BC},
      {180, O::LeftTop, nullptr, L::CD},
      // The source's flip says it all.
      {0, O::TopRight, &flipped, L::BA},
      {90, O::LeftTop, &flipped, L::AD},
      // Plain orientations are unchanged.
      {90, O::RightTop, nullptr, L::BC},
      {270, O::LeftBottom, nullptr, L::DA},
  };
  // The orientation is passed twice, as the master's and as the file's. It is the fourth argument
  // that lets the mirror through; the calls in the test before do without it.
  for (const auto& c : cases)
    EXPECT_EQ(lightroomVersionOrientation(c.rotation, c.file, c.stack, c.file), c.expected)
        << rawValue(c.expected) << " from " << static_cast<int>(c.file) << " at " << c.rotation.value_or(-1);
  // A source whose mirrors are all flips names no file to keep: a Lightroom copy shown upright of a
  // mirrored master.
  EXPECT_EQ(lightroomVersionOrientation(0, O::TopRight, nullptr, std::nullopt), L::AB);
}

TEST_F(LightroomDevelopTextTest, WrittenTextReadsBackWithTheSameValues) {
  auto d = withWhiteBalance(WBModel::TemperatureAndTint, WhiteBalance::custom, 6500, 40);
  d.light.exposure = -0.754;
  d.light.contrast = 12;
  d.light.highlights = -30;
  d.light.shadows = 25;
  d.light.whites = 7;
  d.light.blacks = -3;
  d.color.saturation = 10;
  d.effects.clarity = 15;
  d.effects.dehaze = 5;
  // Two different effects with similar names: the devignetting is written under the Vignette keys
  // and the creative vignetting under the PostCropVignette ones. Their amounts, -20 and -30,
  // differ so that a mix-up would be noticed.
  d.devignetting = Devignetting{};
  d.devignetting->isEnabled = true;
  d.devignetting->amount = -20;
  d.vignetting = CreativeVignetting{};
  d.vignetting->isEnabled = true;
  d.vignetting->amount = -30;
  d.vignetting->midpoint = 40;
  d.vignetting->feather = 70;
  d.vignetting->roundness = 10;
  d.vignetting->highlights = 20;
  d.vignetting->type = VignettingType::HighlightPriority;
  d.curves.isEnabled = true;
  d.curves.rgbCurve = Curve{std::make_shared<DGControlPoint>(0, 0), std::make_shared<DGControlPoint>(0.25, 0.3),
                            std::make_shared<DGControlPoint>(1, 1)};
  d.curves.blueCurve = Curve{std::make_shared<DGControlPoint>(0, 0.1), std::make_shared<DGControlPoint>(1, 0.9)};
  FixtureAdjustmentStack stack;
  stack.develop = d;
  stack.crop = CropAdjustment{};
  stack.crop->isEnabled = true;
  stack.crop->originalSize = {4000, 3000};
  stack.crop->newSize = {2000, 1500};
  stack.crop->origin = {1000, 750};
  stack.straighten = StraightenAdjustment{};
  stack.straighten->isEnabled = true;
  stack.straighten->rotation = 2.5;

  // Both generations have to give the same values; of the entries checked here, the Version alone
  // depends on the target.
  for (const auto target : {LRLibraryVersion::v12, LRLibraryVersion::v8}) {
    options.targetLibraryVersion = target;
    const auto written = build(stack);
    const auto s = decoded(written.text);
    EXPECT_EQ(s.WhiteBalance, WhiteBalance::custom);
    EXPECT_EQ(s.CustomTemperature, 6500);
    EXPECT_EQ(s.CustomTint, 60);
    EXPECT_EQ(s.Temperature, 6500);
    EXPECT_EQ(s.Tint, 60);
    // The source's -0.754 comes back as -0.75, because the text keeps two decimals. This is the
    // one tone value here that does not survive exactly.
    EXPECT_DOUBLE_EQ(s.Exposure2012.value_or(0), -0.75);
    EXPECT_EQ(s.Contrast2012, 12);
    EXPECT_EQ(s.Contrast, 25);
    EXPECT_EQ(s.Highlights2012, -30);
    EXPECT_EQ(s.Shadows2012, 25);
    EXPECT_EQ(s.Whites2012, 7);
    EXPECT_EQ(s.Blacks2012, -3);
    EXPECT_EQ(s.Saturation, 10);
    EXPECT_EQ(s.Clarity2012, 15);
    EXPECT_EQ(s.Dehaze, 5);
    EXPECT_EQ(s.VignetteAmount, -20);
    // The devignetting has no midpoint of its own in this test, so 50 is the writer's default and
    // must not be the 40 of the creative vignette.
    EXPECT_EQ(s.VignetteMidpoint, 50);
    EXPECT_EQ(s.PostCropVignetteAmount, -30);
    EXPECT_EQ(s.PostCropVignetteMidpoint, 40);
    EXPECT_EQ(s.PostCropVignetteFeather, 70);
    EXPECT_EQ(s.PostCropVignetteRoundness, 10);
    EXPECT_EQ(s.PostCropVignetteHighlightContrast, 20);
    EXPECT_EQ(s.PostCropVignetteStyle, 1);
    EXPECT_EQ(s.ConvertToGrayscale, false);
    EXPECT_EQ(s.CropConstrainAspectRatio, true);
    // The rotation of 2.5 with its sign turned.
    EXPECT_DOUBLE_EQ(s.CropAngle.value_or(0), -2.5);
    EXPECT_TRUE(s.CropLeft && s.CropRight);
    EXPECT_EQ(s.ToneCurveName2012, "Custom");
    // Points times 255: 0.25 becomes 63.75 and 0.3 becomes 76.5, kept as fractions and not
    // rounded.
    EXPECT_EQ(s.ToneCurvePV2012, (std::vector<double>{0, 0, 63.75, 76.5, 255, 255}));
    EXPECT_EQ(s.ToneCurvePV2012Blue, (std::vector<double>{0, 25.5, 255, 229.5}));
    EXPECT_EQ(s.ProcessVersion, "11.0");
    EXPECT_EQ(s.LensProfileSetup, "LensDefaults");
    EXPECT_EQ(s.CameraProfile, "Adobe Standard");
    EXPECT_EQ(s.Version, std::string(developSettingsVersion(target)));
    // This key and its name hold a fixed curve that does not follow the source's curves, which
    // travel in the ToneCurvePV2012 keys.
    EXPECT_EQ(s.ToneCurve, (std::vector<double>{0, 0, 32, 22, 64, 56, 128, 128, 192, 196, 255, 255}));
    EXPECT_EQ(s.ToneCurveName, "Medium Contrast");
    // Reads the curve straight from the text, without the JSON step, so this second way of reading
    // is held to the same format.
    EXPECT_EQ(extractCurve(written.text, "ToneCurvePV2012Blue").value_or(DGControlPointList{}).size(), 2u);
  }
}

// A sidecar's split toning or colour grading reaches Lightroom; a generation before colour grading
// gets the split toning it knows.
TEST_F(LightroomDevelopTextTest, ColorGradingIsWrittenAndReadsBack) {
  auto d = develop();
  PhotoDevelopmentAdjustment::ColorGrading grading;
  grading.isEnabled = true;
  // The first two numbers of each tone are hue and saturation, as the split toning check further
  // down shows. All tones differ, so two of them swapped would be seen.
  grading.shadows = {220, 25, -10};
  grading.highlights = {45, 30, 5};
  grading.midTones = {120, 8, 3};
  grading.global = {10, 20, -5};
  d.colorGrading = grading;
  FixtureAdjustmentStack stack;
  stack.develop = d;

  options.targetLibraryVersion = LRLibraryVersion::v12;
  const auto written = build(stack);
  EXPECT_EQ(written.hasDevelopAdjustments, 1);
  PhotoDevelopmentAdjustment back(CatalogType::lightroom());
  applyLightroomSettings(back, decoded(written.text), false);
  ASSERT_TRUE(back.colorGrading);
  EXPECT_EQ(back.colorGrading->shadows, grading.shadows);
  EXPECT_EQ(back.colorGrading->highlights, grading.highlights);
  EXPECT_EQ(back.colorGrading->midTones, grading.midTones);
  EXPECT_EQ(back.colorGrading->global, grading.global);

  // Split toning has just a hue and a saturation for shadows and highlights. The midtones and the
  // global tone have no place in it and must not be written for this generation.
  options.targetLibraryVersion = LRLibraryVersion::v8;
  const auto s = decoded(build(stack).text);
  EXPECT_EQ(s.SplitToningShadowHue, 220);
  EXPECT_EQ(s.SplitToningShadowSaturation, 25);
  EXPECT_EQ(s.SplitToningHighlightHue, 45);
  EXPECT_EQ(s.SplitToningHighlightSaturation, 30);
  EXPECT_FALSE(s.ColorGradeMidtoneHue);
  EXPECT_FALSE(s.ColorGradeGlobalSat);
}

TEST_F(LightroomDevelopTextTest, GreyTextReadsBackAsGreyscale) {
  auto d = develop();
  d.bwChannelMixer.isEnabled = true;
  // Red is the first amount and green the fourth. The rest are 0, so a shift by one position would
  // fail the two checks below.
  d.bwChannelMixer.bwColorMix = ColorMix::full(CatalogType::aperture(), 20, 0, 0, -10, 0, 0, 0, 0);
  FixtureAdjustmentStack stack;
  stack.develop = d;
  const auto s = decoded(build(stack).text);
  EXPECT_EQ(s.ConvertToGrayscale, true);
  EXPECT_EQ(s.GrayMixerRed, 20);
  EXPECT_EQ(s.GrayMixerGreen, -10);
  // A mixer alone brings no curve: the name stays "Linear", with the two end points on the scale
  // of 255.
  EXPECT_EQ(s.ToneCurveName2012, "Linear");
  EXPECT_EQ(s.ToneCurvePV2012, (std::vector<double>{0, 0, 255, 255}));
}

TEST_F(LightroomDevelopTextTest, GoldenText) {
  // Compares a complete text, so a change to any fixed default shows up here even if no other test
  // looks at that entry. The defaults of the fixture's options go into it as well; a wanted change
  // to them means that the stored text has to change too.
  auto d = withWhiteBalance(WBModel::TemperatureAndTint, WhiteBalance::custom, 6500, 40);
  d.light.exposure = 0.456;
  FixtureAdjustmentStack stack;
  stack.develop = d;
  stack.crop = CropAdjustment{};
  stack.crop->isEnabled = true;
  stack.crop->originalSize = {4000, 3000};
  stack.crop->newSize = {2000, 1500};
  stack.crop->origin = {1000, 750};
  const auto settings = build(stack);
  const auto path =
      std::filesystem::path(TREMOLINE_SOURCE_DIR) / "tests/kit/lightroom/writer/golden/develop_v12_crop_wb.txt";
  // Opened in binary mode so that line breaks arrive as they are stored, since the comparison is
  // byte for byte.
  std::ifstream file(path, std::ios::binary);
  // Stops with the path when the file cannot be opened, instead of reporting a long text that
  // differs from nothing.
  ASSERT_TRUE(file) << path;
  std::stringstream golden;
  golden << file.rdbuf();
  EXPECT_EQ(settings.text, golden.str());
  EXPECT_EQ(settings.hasDevelopAdjustments, 1);
  EXPECT_EQ(settings.whiteBalance, "Custom");
  EXPECT_EQ(lightroomCroppedWidthText(settings.croppedSize), "2000.0");
}

}  // namespace
}  // namespace tremoline::kit

namespace tremoline::kit {
namespace {

// A grey-mix model that cannot predict.
struct FailingGreyMix final : ColorMixMLModel {
  using ColorMixMLModel::prediction;
  // An override hides the base class's other functions of that name, which the using declaration
  // above brings back. The exception carries the text that the log line is expected to end with.
  std::shared_ptr<ColorMix> prediction(double, double, double, double, double, double, double, double, double,
                                       double) const override {
    throw std::runtime_error("model file unreadable");
  }
};

// Only the grey model throws and the others are identity models, so a logged failure can come from
// nowhere else.
struct FailingGreyModels final : MLModelContext {
  const WhiteBalanceMLModel& whiteBalanceMLModel() const override { return eye.whiteBalanceMLModel(); }
  const ExposureMLModel& exposureMLModel() const override { return eye.exposureMLModel(); }
  const DynamicRangeMLModel& dynamicRangeMLModel() const override { return eye.dynamicRangeMLModel(); }
  const ColorMixMLModel& grayMixMLModel() const override { return grey; }
  const ExposureGreyMLModel& exposureGreyMLModel() const override { return eye.exposureGreyMLModel(); }
  EyeMLModelContext eye{CatalogType::aperture()};
  FailingGreyMix grey;
};

// What the develop text cannot carry is logged in the writer's words, and the text is still made.
TEST(LightroomDevelopTextLogTexts, SettingsThatCannotBeConvertedAreLogged) {
  // The conversion is stored as a function and not run while the table is built, because its log
  // lines have to fall inside the capture set up for its own case.
  struct Case {
    const char* name;
    std::function<void()> convert;
    platform::LogLevel level;
    std::string logged;
  };
  const Case cases[] = {
      {"white balance of a model Lightroom has no counterpart for",
       [] {
         LRDevelopSettingsOptions options;
         options.shouldTransferDevelopSettings = true;
         const EyeMLModelContext models(CatalogType::aperture());
         auto develop = withWhiteBalance(WBModel::TemperatureAndTint, WhiteBalance::custom, 6500, 10);
         // Comes after withWhiteBalance, so the XYZ triple is what the converter meets. The 6500
         // and 10 set before it are not used, and the name falls back to "As Shot".
         develop.color.wb.setXyzRAW(std::array<float, 3>{0.95f, 1.0f, 1.09f});
         const auto wb = lightroomWhiteBalanceEntries(develop, options, models);
         EXPECT_EQ(wb.name, "As Shot");
       },
       platform::LogLevel::warning, "Unsupported WB model "},
      {"grey mix whose model fails",
       [] {
         auto develop = withWhiteBalance(WBModel::TemperatureAndTint, WhiteBalance::asShot, 5500, 0);
         // An RGB mix has to go through the grey-mix model, so it is sure to reach the one that
         // throws.
         develop.bwChannelMixer.bwColorMix = ColorMix::rgb(CatalogType::aperture(), 20, 30, 40);
         const FailingGreyModels models;
         // The exception does not leave the function: the caller gets an empty result and can
         // carry on with the text.
         EXPECT_FALSE(lightroomGreyMix(develop, models));
       },
       platform::LogLevel::error, "Unexpected error thrown when predicting a color mix: model file unreadable"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Has to exist before the conversion runs, or its lines would be missed. Being made inside the
    // loop, it belongs to one case.
    testing::KitLogLines log;
    c.convert();
    // Both the level and the words have to match: a warning for a balance that is left out, an
    // error for a model that failed.
    EXPECT_TRUE(log.has(c.level, {c.logged})) << log.all();
  }
}

}  // namespace
}  // namespace tremoline::kit
