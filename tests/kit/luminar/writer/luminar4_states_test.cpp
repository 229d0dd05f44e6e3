// The Luminar 4 history the writer stores: its orientation, crop and text forms, read back by our
// own state reader.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>

#include "kit/adjustments/image_adjustment_stack.h"
#include "kit/luminar/luminar4_writable_state.h"
#include "kit/luminar/luminar_definitions.h"
#include "kit/luminar/tasks/luminar_history_task.h"
#include "platform/plist/plist.h"

namespace tremoline::kit {
namespace {

// Feeds small adjustment stacks through the Luminar 4 writer and reads the result back. Most tests
// take a stack to a state with Luminar4LayerStateFactory::state, to text with luminarStateText,
// and back with Luminar4State::decode; Luminar4StateProxy then yields the tool values, or the
// plist is searched directly. The orientation and crop tests call their functions on the stack
// without writing a text. This helper makes a 6000 x 4000 stack without develop settings, where
// original and combined are the file's own rotation and the whole one; tests that need develop
// settings fill a LuminarImageAdjustmentStack instead.
EmptyImageAdjustmentStack stack(std::int64_t original, std::int64_t combined, std::optional<FlipType> flip = {},
                                std::optional<CropAdjustment> crop = {}, std::optional<double> straighten = {}) {
  std::optional<FlipAdjustment> flipAdjustment;
  if (flip) {
    flipAdjustment = FlipAdjustment{};
    flipAdjustment->isEnabled = true;
    flipAdjustment->type = *flip;
  }
  std::optional<StraightenAdjustment> straightenAdjustment;
  if (straighten) {
    straightenAdjustment = StraightenAdjustment{};
    straightenAdjustment->isEnabled = true;
    straightenAdjustment->rotation = *straighten;
  }
  return EmptyImageAdjustmentStack({6000, 4000}, false, false, false, original, combined, crop, straightenAdjustment,
                                   flipAdjustment);
}

TEST(Luminar4States, TheOrientationFollowsTheExtraTurnAndTheFlip) {
  // The expected numbers are EXIF orientations. What counts is the turn beyond the file's own: 0
  // to 90 gives 6, while 90 to 90 gives 1. An extra turn of 45 is no quarter turn and gives 1 as
  // well. With a quarter turn the two flips differ, 5 for vertical and 7 for horizontal, and a
  // half turn with a horizontal flip equals a vertical flip, 4.
  struct Case {
    std::int64_t original, combined;
    std::optional<FlipType> flip;
    std::int64_t expected;
  } cases[] = {
      {0, 0, std::nullopt, 1},
      {0, 90, std::nullopt, 6},
      {0, 180, std::nullopt, 3},
      {0, 270, std::nullopt, 8},
      {90, 90, std::nullopt, 1},
      {0, 45, std::nullopt, 1},
      {0, 0, FlipType::FlipHorizontal, 2},
      {0, 90, FlipType::FlipVertical, 5},
      {0, 90, FlipType::FlipHorizontal, 7},
      {0, 180, FlipType::FlipHorizontal, 4},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(luminarStateOrientation(stack(c.original, c.combined, c.flip)), c.expected)
        << c.original << " " << c.combined;
  }
}

// A crop made on the displayed picture is the same rectangle of the file's pixels when read back.
TEST(Luminar4States, ACropReadsBackAsTheSameRectangleInEveryOrientation) {
  // Each row is the displayed crop 100, 200, 1000 x 800 as the 6000 x 4000 file has it. At 90, x
  // is the displayed y, 200, and y is 4000 - 100 - 1000 = 2900. At 180 it is 6000 - 100 - 1000 =
  // 4900 and 4000 - 200 - 800 = 3000. At 270, x is 6000 - 200 - 800 = 5000 and y is the displayed
  // x, 100. Quarter turns swap the sides.
  const struct {
    std::int64_t rotation;
    std::array<double, 4> inFile;
  } cases[] = {{0, {100, 200, 1000, 800}},
               {90, {200, 2900, 800, 1000}},
               {180, {4900, 3000, 1000, 800}},
               {270, {5000, 100, 800, 1000}}};
  for (const auto& c : cases) {
    const bool quarter = c.rotation == 90 || c.rotation == 270;
    CropAdjustment crop{};
    crop.isEnabled = true;
    // The crop's own picture is the displayed one, so its size is swapped for a quarter turn,
    // while the stack keeps the file's 6000 x 4000.
    crop.originalSize = quarter ? core::CGSize{4000, 6000} : core::CGSize{6000, 4000};
    crop.origin = {100, 200};
    crop.newSize = {1000, 800};
    const auto s = stack(c.rotation, c.rotation, std::nullopt, crop);
    const auto info = luminarCropInfo(s);
    ASSERT_TRUE(info);
    CropAdjustment back{};
    applyLuminarCrop(back, *info);
    // The size read back is the file's in each orientation, which shows that the rectangle has
    // left the displayed frame.
    EXPECT_EQ(back.originalSize, (core::CGSize{6000, 4000})) << c.rotation;
    EXPECT_NEAR(back.origin.x, c.inFile[0], 1e-6) << c.rotation;
    EXPECT_NEAR(back.origin.y, c.inFile[1], 1e-6) << c.rotation;
    EXPECT_NEAR(back.newSize.width, c.inFile[2], 1e-6) << c.rotation;
    EXPECT_NEAR(back.newSize.height, c.inFile[3], 1e-6) << c.rotation;
  }
  // Straightened: the turn is kept in radians and the crop comes back within a pixel.
  CropAdjustment crop{};
  crop.isEnabled = true;
  crop.originalSize = {6000, 4000};
  crop.origin = {400, 300};
  crop.newSize = {4000, 3000};
  const auto info = luminarCropInfo(stack(0, 0, std::nullopt, crop, 3.5));
  ASSERT_TRUE(info);
  // 3.5 degrees is about 0.0611 radians; a value left in degrees would fail here.
  EXPECT_NEAR(info->rotation, 3.5 * M_PI / 180, 1e-12);
  CropAdjustment back{};
  applyLuminarCrop(back, *info);
  EXPECT_NEAR(back.origin.x, 400, 1.0);
  EXPECT_NEAR(back.origin.y, 300, 1.0);
  // No crop and no straighten: no crop description.
  EXPECT_FALSE(luminarCropInfo(stack(0, 0)));
}

TEST(Luminar4States, TheStateTextParsesBackWithoutItsIdentifier) {
  // The file has no turn of its own and the version has one of 90, so the orientation key checked
  // below has to be 6.
  const auto s = stack(0, 90);
  auto state = Luminar4LayerStateFactory::state("/Photos/IMG_1.jpg", s);
  ASSERT_TRUE(state.stateId);
  const std::string text = luminarStateText(state);
  // Searching backwards from position 0 can match at the very start alone, so this asks whether
  // the text begins with the XML header.
  EXPECT_EQ(text.rfind("<?xml", 0), 0u);
  // The identifier exists on the state in memory but stays out of the text, which is why the
  // decoded state has none.
  EXPECT_EQ(text.find(*state.stateId), std::string::npos);
  const auto decoded = Luminar4State::decode(text, "state");
  EXPECT_FALSE(decoded.stateId);
  EXPECT_EQ(decoded.layers, state.layers);
  EXPECT_EQ(decoded.creationInfo, state.creationInfo);
  // The stack has neither crop nor straighten, so this compares two empty descriptions.
  EXPECT_EQ(decoded.cropDescription, state.cropDescription);
  EXPECT_EQ(decoded.kMPHistoryDictionaryOrientationKey, 6);
  EXPECT_EQ(decoded.activeLayerIndex, 0);
  // The image layer holds the develop layer, hidden without develop settings.
  ASSERT_TRUE(decoded.layers && decoded.layers->size() == 1);
  const auto& main = decoded.layers->front();
  EXPECT_EQ(main.name, "IMG_1.jpg");
  // The canvas keeps the file's sides despite the quarter turn, which is recorded in the
  // orientation alone.
  EXPECT_EQ(main.preferredCanvasSize, "{6000, 4000}");
  ASSERT_TRUE(main.subLayersStates && !main.subLayersStates->empty());
  EXPECT_EQ(main.subLayersStates->front().layerIdentifier, "DevelopAdjustmentLayer");
  EXPECT_TRUE(main.subLayersStates->front().hidden);
}

TEST(Luminar4States, AnEnabledDehazeIsCarriedInItsLayerAndReadsBack) {
  // (and a stack without one has no landscape layer, so it reads back without Luminar-only tools)
  struct Case {
    // The input is the effects tool's switch with its dehaze and clarity; the rest says whether a
    // landscape layer is made, whether it is enabled, and which amount the reader finds. A dehaze
    // of 0 counts as none, just like a disabled tool.
    bool enabled;
    std::optional<double> dehaze, clarity;
    bool hasLayer, layerEnabled;
    std::optional<double> readBack;
  } cases[] = {
      {true, 30, std::nullopt, true, true, 30},
      // Without a dehaze to carry there is no layer: an empty one would read back as a Luminar-only
      // tool (clarity lives in the develop layer).
      {true, std::nullopt, 0.3, false, false, std::nullopt},
      {false, 30, std::nullopt, false, false, std::nullopt},
      {true, 0, std::nullopt, false, false, std::nullopt},
  };
  for (const auto& c : cases) {
    // This local hides the helper function of the same name for the rest of the block.
    LuminarImageAdjustmentStack stack;
    stack.originalImageSize_ = {6000, 4000};
    auto develop = std::make_unique<PhotoDevelopmentAdjustment>(CatalogType::lightroom());
    develop->effects.isEnabled = c.enabled;
    develop->effects.dehaze = c.dehaze;
    develop->effects.clarity = c.clarity;
    stack.developAdjustment_ = std::move(develop);
    const auto state = Luminar4LayerStateFactory::state("/Photos/IMG_1.jpg", stack);
    const Luminar4StateProxy proxy(Luminar4State::decode(luminarStateText(state), "state"));
    // The layer is looked for in the state as built, before it is written, while the amount
    // further down comes from the decoded text. Both ends are therefore covered.
    const auto& layers = *state.layers->front().subLayersStates;
    const auto landscape = std::find_if(layers.begin(), layers.end(), [](const LuminarLayerState& l) {
      return l.layerIdentifier == "LandscapeEnhancerAdjustmentLayer";
    });
    EXPECT_EQ(landscape != layers.end(), c.hasLayer);
    // Rows without a layer skip this check, so their layerEnabled has no effect.
    if (landscape != layers.end()) {
      EXPECT_EQ(landscape->enabled, c.layerEnabled);
    }
    const auto amount = proxy.dehazeParameter();
    // A missing parameter and a parameter without a value both compare as empty.
    EXPECT_EQ(amount ? amount->value : std::nullopt, c.readBack);
  }
}

TEST(Luminar4States, WhiteBalanceSlidersMovedFromAsShotReadBack) {
  // A raw file stores an absolute temperature and tint, such as 5200 and 12, where a JPEG stores
  // offsets from its own look, such as -20 and 5. The raw flag decides which pair a row sets and
  // reads back.
  struct Case {
    const char* name;
    bool raw;
    WhiteBalance preset;
    double temperature, tint;
  } cases[] = {
      {"raw, as shot", true, WhiteBalance::asShot, 5200, 12},
      {"raw, daylight", true, WhiteBalance::daylight, 5500, -8},
      {"JPEG, as shot", false, WhiteBalance::asShot, -20, 5},
      {"JPEG, custom", false, WhiteBalance::custom, 15, -3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LuminarImageAdjustmentStack stack;
    stack.originalImageSize_ = {6000, 4000};
    // The stack has to say whether the file is raw, as its white balance is held in a different
    // pair of values.
    stack.originalImageIsRaw_ = c.raw;
    auto develop = std::make_unique<PhotoDevelopmentAdjustment>(CatalogType::luminar4());
    auto& wb = develop->color.wb;
    wb.isEnabled = true;
    wb.whiteBalance = c.preset;
    if (c.raw) {
      wb.setTemperature(c.temperature);
      wb.setTint(c.tint);
    } else {
      wb.setTemperatureOffset(c.temperature);
      wb.setTintOffset(c.tint);
    }
    stack.developAdjustment_ = std::move(develop);
    const auto state = Luminar4LayerStateFactory::state(c.raw ? "/Photos/IMG_1.CR2" : "/Photos/IMG_1.jpg", stack);
    const Luminar4StateProxy proxy(Luminar4State::decode(luminarStateText(state), "state"));
    // Reading starts from a new adjustment, so whatever is found in it below has come through the
    // state text.
    PhotoDevelopmentAdjustment read(CatalogType::luminar4());
    updateFromLuminarState(read, &proxy);
    const auto& back = read.color.wb;
    // Sliders set beside the as-shot preset must not turn it into a custom one.
    EXPECT_EQ(back.whiteBalance, c.preset);
    if (c.raw) {
      // A value that was not read becomes NaN, and a comparison with NaN fails, so a missing value
      // cannot pass as a match.
      EXPECT_NEAR(back.temperature().value_or(NAN), c.temperature, 1e-6);
      EXPECT_NEAR(back.tint().value_or(NAN), c.tint, 1e-6);
    } else {
      EXPECT_NEAR(back.temperatureOffset().value_or(NAN), c.temperature, 1e-6);
      EXPECT_NEAR(back.tintOffset().value_or(NAN), c.tint, 1e-6);
    }
  }
}

TEST(Luminar4States, StateTextsAreTheLibrarysOwnLayout) {
  using platform::PlistArray;
  using platform::PlistDict;
  using platform::PlistValue;
  // Every kind of value a state holds, and the texts and numbers whose form is easy to get wrong.
  PlistArray reals;
  // Among these are negative zero, a number below the normal double range, the infinities and NaN.
  // The last one needs 17 digits: written shorter, 0.30000000000000004 would read back as 0.3.
  for (const double v : {0.0, -0.0, 1.0, -1.0, 0.5, 1e20, 1e-7, 123456789.123, 0.1, 3.0, 1e17, 1e16, 2.5e-310, -12.75,
                         std::nan(""), HUGE_VAL, -HUGE_VAL, 6000.0, 0.30000000000000004})
    reals.emplace_back(v);
  PlistArray integers;
  // The two ends of the 64-bit range; INT64_MIN has no positive counterpart, so code that drops
  // the sign first would overflow on it.
  for (const std::int64_t v : {std::int64_t{0}, std::int64_t{-1}, std::int64_t{42}, INT64_MIN, INT64_MAX})
    integers.emplace_back(v);
  PlistDict nested{{"empty array", PlistArray{}}, {"empty dict", PlistDict{}}, {"yes", true}, {"no", false}};
  // The strings hold the characters XML has to escape, a tab, a line break, a control character
  // and text of several bytes per character, both in a key and in a value. Empty strings, arrays
  // and dictionaries are included because their element may be written in a form of its own.
  PlistDict value{{"reals", reals},
                  {"integers", integers},
                  {"a&<key>", std::string("a&b<c>d\"e'f\tg\nh\x01i]]>j \xC3\xA9 \xE6\x9D\xB1")},
                  {"empty", std::string()},
                  {"nested", PlistArray{nested, PlistArray{PlistArray{}}}}};
  const auto fast = luminarPlistXml(value);
  // An empty result means that the fast writer declines the value, so it has to be checked before
  // the text is read.
  ASSERT_TRUE(fast);
  // The library's output is the reference, compared byte for byte.
  EXPECT_EQ(*fast, platform::Plist::toXml(value));
  // A value with data is left to the library.
  EXPECT_FALSE(luminarPlistXml(PlistDict{{"data", platform::PlistData{1, 2, 3}}}));

  // Whole state documents: the library writes the same text for what our text holds.
  LuminarImageAdjustmentStack edited;
  edited.originalImageSize_ = {6000, 4000};
  auto develop = std::make_unique<PhotoDevelopmentAdjustment>(CatalogType::lightroom());
  develop->light.exposure = 0.7;
  develop->light.contrast = 15;
  develop->light.whites = 8;
  develop->effects.isEnabled = true;
  develop->effects.dehaze = 12.5;
  develop->effects.clarity = 0.3;
  develop->color.saturation = 20;
  edited.developAdjustment_ = std::move(develop);
  // The stack is passed through its base type, as the factory takes it; more stacks can be added
  // to this list.
  for (const auto* stack : {static_cast<const ImageAdjustmentStack*>(&edited)}) {
    const auto text = luminarStateText(Luminar4LayerStateFactory::state("/Photos/東京/IMG_1.jpg", *stack));
    // Parsing our text and writing it with the library must change nothing, so spacing, key order,
    // escapes and number forms all have to agree.
    EXPECT_EQ(text, platform::Plist::toXml(platform::Plist::parse(text, "state")));
  }
}

// The written record of that effect's parameter anywhere in the state's layers.
const platform::PlistValue* parameterOf(const platform::PlistValue& layers, std::string_view effect,
                                        std::string_view key) {
  // Searches depth first: a layer's own effects come before its sublayers, and the first match
  // wins. The result points into the given tree, so the parsed document must outlive it. Anything
  // but an array ends this branch with null.
  if (!layers.array()) return nullptr;
  for (const auto& layer : *layers.array()) {
    if (const auto* effects = layer.find("EffectsArray"); effects && effects->array()) {
      for (const auto& e : *effects->array()) {
        const auto* identifier = e.find("Identifier");
        const auto* parameters = e.find("Parameters");
        // Records without a text identifier or without parameters are passed over instead of
        // ending the search.
        if (!identifier || !identifier->string() || *identifier->string() != effect || !parameters) continue;
        // When the effect matches but lacks the key, the search goes on, since another layer may
        // hold the same effect.
        if (const auto* found = parameters->find(key)) return found;
      }
    }
    if (const auto* children = layer.find("SubLayersStates")) {
      if (const auto* found = parameterOf(*children, effect, key)) return found;
    }
  }
  return nullptr;
}

TEST(Luminar4States, ParametersCarryTheNamesLuminarShowsThemUnder) {
  LuminarImageAdjustmentStack edited;
  edited.originalImageSize_ = {6000, 4000};
  auto develop = std::make_unique<PhotoDevelopmentAdjustment>(CatalogType::lightroom());
  develop->light.contrast = 15;
  // The colour and black-and-white tools are switched on explicitly, so that their effects carry
  // parameters to look up.
  develop->color.isEnabled = true;
  develop->color.saturation = 20;
  develop->bwChannelMixer.isEnabled = true;
  develop->bwChannelMixer.bwColorMix = ColorMix::full(CatalogType::lightroom(), 10, 20, 30, 40, 50, 60, 70, 80);
  edited.developAdjustment_ = std::move(develop);
  const auto written =
      platform::Plist::parse(luminarStateText(Luminar4LayerStateFactory::state("/Photos/IMG_1.jpg", edited)), "state");
  // Points into written, which therefore has to stay alive for all the lookups below.
  const auto* layers = written.find("Layers");
  ASSERT_TRUE(layers);
  // An empty name means that the record has no Name at all, as for the colour of Remove Color
  // Cast. The prefix and suffix default to empty, so rows without them leave them out. Names alone
  // are not unique: Red is both a curve and a black-and-white channel, and the Luminance prefix
  // sets the latter apart.
  struct Case {
    const char* effect;
    const char* key;
    std::optional<std::string> name;
    bool hidden;
    std::optional<std::string> historyPrefix = std::nullopt, historySuffix = std::nullopt;
  } cases[] = {
      {"MIPLDevelopCommonEffectID", "Contrast", "Smart Contrast", false},
      {"MIPLRemoveColorCastEffect", "Amount", "Remove Color Cast", false},
      {"MIPLRemoveColorCastEffect", "RemovalMethod", "Method", true},
      {"MIPLRemoveColorCastEffect", "Color", std::nullopt, true},
      {"MIPLHueShiftEffect", "Hue", "Hue Shift", false},
      {"MIPLBlackWhiteEffect", "Separator", "separator", false},
      {"MIPLCurveEffect", "R", "Red", false, std::nullopt, ": Curve Modified"},
      {"MIPLCurveEffect", "RGB", "RGB", false, std::nullopt, ": Curve Modified"},
      {"MIPLBWChannels_v1_Effect", "Apply", "Convert to B&W", true},
      {"MIPLBWChannels_v1_Effect", "lRed", "Red", false, "Luminance"},
      {"MIPLBWChannels_v1_Effect", "sViolet", "Magenta", false, "Saturation"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.effect) + " " + c.key);
    const auto* p = parameterOf(*layers, c.effect, c.key);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->stringValue("Name"), c.name);
    const auto* hidden = p->find("Hidden");
    // A record without a Hidden entry counts as shown.
    EXPECT_EQ(hidden ? hidden->boolean().value_or(false) : false, c.hidden);
    EXPECT_EQ(p->stringValue("HistoryPrefix"), c.historyPrefix);
    EXPECT_EQ(p->stringValue("HistorySuffix"), c.historySuffix);
  }
  // The result is used without a null check because the table above has already asserted that this
  // parameter exists, and the same goes for Color below.
  const auto* method = parameterOf(*layers, "MIPLRemoveColorCastEffect", "RemovalMethod")->find("DiscreteValues");
  ASSERT_TRUE(method && method->array());
  std::vector<std::string> choices;
  // An entry that is not text becomes an empty string, which then fails the comparison instead of
  // being dropped.
  for (const auto& v : *method->array()) choices.push_back(v.string() ? *v.string() : "");
  EXPECT_EQ(choices, (std::vector<std::string>{"Auto #1", "Auto #2", "Manual"}));
  EXPECT_EQ(parameterOf(*layers, "MIPLRemoveColorCastEffect", "Color")->stringValue("hiddenCondition"),
            "RemovalMethod.value != 20");
}

TEST(Luminar4States, TheHashIsThirtyTwoLowerCaseDigits) {
  // Just the form is checked, not the value: the dashed upper-case identifier has to become 32
  // lower-case hexadecimal digits.
  const auto hash = LuminarImageHistoryTask::stateHash("6A1E4C1E-7F0B-4C7E-9B55-3C1D2E0F4A11");
  EXPECT_EQ(hash.size(), 32u);
  EXPECT_EQ(hash.find_first_not_of("0123456789abcdef"), std::string::npos);
}

}  // namespace
}  // namespace tremoline::kit

namespace tremoline::kit {
namespace {

// A light or colour tool switched off in the source (Apple Photos keeps its values) shows nothing
// there: Luminar gets none of its values, where a tool switched on brings them all.
TEST(Luminar4States, ALightOrColourToolSwitchedOffBringsNoValues) {
  // The enabled run is the control: without it, a writer that dropped these values altogether
  // would pass the disabled run.
  for (const bool enabled : {true, false}) {
    SCOPED_TRACE(enabled ? "switched on" : "switched off");
    LuminarImageAdjustmentStack stack;
    stack.originalImageSize_ = {6000, 4000};
    auto develop = std::make_unique<PhotoDevelopmentAdjustment>(CatalogType::newApplePhotos());
    auto& light = develop->light;
    // The switch changes but the values are set in both runs, so a difference in the result comes
    // from the switch alone.
    light.isEnabled = enabled;
    light.exposure = 1.25, light.contrast = 20, light.highlights = -30, light.shadows = 25;
    light.whites = 10, light.blacks = -5;
    develop->color.isEnabled = enabled;
    develop->color.saturation = 30, develop->color.vibrance = 20;
    stack.developAdjustment_ = std::move(develop);
    const auto state = Luminar4LayerStateFactory::state("/Photos/IMG_1.jpg", stack);
    const Luminar4StateProxy proxy(Luminar4State::decode(luminarStateText(state), "state"));
    PhotoDevelopmentAdjustment read(CatalogType::luminar4());
    updateFromLuminarState(read, &proxy);
    // The expected value: 1.25 stays 1.25 with the tool on and becomes 0 with it off.
    const auto shown = [&](double value) { return enabled ? value : 0.0; };
    // A value that is missing and one stored as 0 both count as no value here. With the tool on, a
    // missing value still fails, as 0 is far from 1.25.
    EXPECT_NEAR(read.light.exposure.value_or(0), shown(1.25), 1e-9);
    EXPECT_NEAR(read.light.contrast.value_or(0), shown(20), 1e-9);
    EXPECT_NEAR(read.light.highlights.value_or(0), shown(-30), 1e-9);
    EXPECT_NEAR(read.light.shadows.value_or(0), shown(25), 1e-9);
    EXPECT_NEAR(read.light.whites.value_or(0), shown(10), 1e-9);
    EXPECT_NEAR(read.light.blacks.value_or(0), shown(-5), 1e-9);
    EXPECT_NEAR(read.color.saturation.value_or(0), shown(30), 1e-9);
    EXPECT_NEAR(read.color.vibrance.value_or(0), shown(20), 1e-9);
  }
}

}  // namespace
}  // namespace tremoline::kit
