// The effect records of Luminar 4 and AI states: every parameter field read and written under its
// key, optional data by its type, presets, groups and tab groups, gradients and the named colours.

#include <gtest/gtest.h>

#include "kit/luminar/luminar4_state.h"
#include "platform/plist/plist.h"

namespace tremoline::tests {
namespace {

using namespace tremoline::kit;
using platform::PlistArray;
using platform::PlistDict;
using platform::PlistValue;

// Checks that Luminar effect records survive decoding into typed structures and encoding back into
// property lists. The tests build a dictionary as a state would store it, decode it, look at
// selected fields and compare the encoded result with the dictionary they began with. Values of
// the wrong type and missing required keys must end in LuminarStateDecodingError, while unknown
// keys are passed over. The last test fixes the named gradient colours, which need no stored
// record.
TEST(LuminarEffectRecords, EveryParameterFieldComesBackUnderItsKey) {
  const PlistDict stored{
      {"GradientColors", PlistDict{{"RAWDefColorIdx", 2}, {"Default", PlistArray{"#1B3882", "#c3691e"}}}},
      {"Hidden", true},
      {"Name", "Temperature"},
      {"OptionalDataType", 0},
      {"Value", 5500.0},
      {"ValueFill", false},
      {"NormalizedValue", 12.5},
      {"NonlinearForRaw", true},
      {"NumberFormat", "0.00"},
      {"NumberMultiplier", 0.05},
      {"DefaultValueRAW", 6500},
      {"DefaultForNonlinearRaw", 6500},
      {"DiscreteValues", PlistArray{"Auto #1", "Manual"}},
      {"DiscreteValuesMultiplier", 2},
      {"SkipUpdateLowResOnChange", true},
      {"Type", "Checkbox"},
      {"ViewControllerType", "Slider"},
      {"hiddenCondition", "Amount.value = 0"},
      {"HistorySuffix", "%"},
      {"HistoryPrefix", "Luminance"},
      {"VisibleMin", 0.0},
      {"VisibleMax", 200.0},
      {"SomethingNew", "ignored"}};
  const auto p = decodeLuminarEffectParameter(stored);
  ASSERT_TRUE(p.gradient);
  EXPECT_EQ(p.gradient->rawDefColorIdx, 2);
  EXPECT_EQ(p.gradient->colors, (std::vector<std::string>{"#1B3882", "#c3691e"}));
  EXPECT_EQ(p.hiddenCondition, "Amount.value = 0");
  EXPECT_EQ(p.discreteValues, (std::vector<std::string>{"Auto #1", "Manual"}));
  EXPECT_EQ(p.defaultForNonlinearRaw, 6500);
  EXPECT_EQ(p.visibleMax, 200);
  // The stored value times its multiplier: 5500 * 0.05 = 275.
  EXPECT_DOUBLE_EQ(*p.scaledValue(), 275);
  // The unknown key is accepted on reading but not kept, so the written record equals the stored
  // one without it.
  auto expected = stored;
  expected.erase("SomethingNew");
  EXPECT_EQ(encodeLuminarEffectParameter(p), PlistValue(expected));
  // Decoding the encoded record again compares the structures themselves, which would show a field
  // that is written in a form the decoder reads differently.
  EXPECT_EQ(decodeLuminarEffectParameter(encodeLuminarEffectParameter(p)), p);
}

TEST(LuminarEffectRecords, OptionalDataFollowsItsType) {
  struct Case {
    const char* name;
    PlistDict stored;
    // The two flags say which typed field must be filled. At most one is set, since the type
    // number selects a single reading of OptionalData.
    bool numbers;
    bool texts;
  };
  const PlistDict map{{"MPParameterOptionalDataPathKey", "/Volumes/Photos/sky.jpg"}};
  const std::vector<Case> cases{
      {"type 1: numbers", {{"OptionalDataType", 1}, {"OptionalData", PlistArray{0.5, 0, 1}}}, true, false},
      {"type 5: texts", {{"OptionalDataType", 5}, {"OptionalData", map}}, false, true},
      {"type 6: texts", {{"OptionalDataType", 6}, {"OptionalData", map}}, false, true},
      {"type 0: none", {{"OptionalDataType", 0}, {"OptionalData", map}}, false, false},
      {"no type: not read", {{"OptionalData", map}}, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto p = decodeLuminarEffectParameter(c.stored);
    EXPECT_EQ(p.optionalDataAsDoubleArray.has_value(), c.numbers);
    EXPECT_EQ(p.optionalDataAsStringDictionary.has_value(), c.texts);
    // Written back, the data a type holds stays; none is made up.
    const auto written = encodeLuminarEffectParameter(p);
    // For type 0 and for a missing type the stored map is not decoded, so it is absent from the
    // written record too. A round trip drops optional data whose type is not one of those read
    // here.
    EXPECT_EQ(written.find("OptionalData") != nullptr, c.numbers || c.texts);
  }
  // A value of another type ends the decoding.
  EXPECT_THROW(decodeLuminarEffectParameter(PlistDict{{"OptionalDataType", 1}, {"OptionalData", map}}),
               LuminarStateDecodingError);
  EXPECT_THROW(decodeLuminarEffectParameter(PlistDict{{"Hidden", "yes"}}), LuminarStateDecodingError);
  // A gradient needs its "Default" colour list; the index alone is not enough.
  EXPECT_THROW(decodeLuminarEffectParameter(PlistDict{{"GradientColors", PlistDict{{"RAWDefColorIdx", 1}}}}),
               LuminarStateDecodingError);
  // "HiddenCondition" with a capital is no key of ours.
  EXPECT_FALSE(decodeLuminarEffectParameter(PlistDict{{"HiddenCondition", "x"}}).hiddenCondition);
}

// Optional parts must come back exactly as present or absent as they were. The second preset has
// no Parameters, the second tab has no Color and AdvancedGroups is an empty array. Replacing an
// absent part by an empty one, or the reverse, would change the dictionary and fail the comparison
// with the stored one.
TEST(LuminarEffectRecords, EffectsKeepTheirPresentation) {
  const PlistDict stored{
      {"Identifier", "MIPLChannelsEffect"},
      {"SelectedPresetId", ""},
      {"Parameters", PlistDict{{"hRed", PlistDict{{"Value", 5.0}}}}},
      {"Groups", PlistArray{PlistDict{{"Parameters", PlistArray{"hRed", "sRed"}}}}},
      {"AdvancedGroups", PlistArray{}},
      {"Presets",
       PlistArray{PlistDict{{"Name", "Cloudy"}, {"Parameters", PlistDict{{"Temperature", PlistDict{{"Value", 0.0}}}}}},
                  PlistDict{{"Name", "As Shot"}}}},
      {"ExtendedTabGroups",
       PlistArray{PlistDict{{"Identifier", "HSL"},
                            {"TabGroups", PlistArray{PlistDict{{"Color", "#d45144"},
                                                               {"Name", "Red"},
                                                               {"Parameters", PlistArray{"hRed", "sRed", "lRed"}},
                                                               {"SelectedByDefault", true}},
                                                     PlistDict{{"Name", "Orange"}, {"Parameters", PlistArray{}}}}}}}}};
  const auto effect = decodeLuminarEffect(stored);
  ASSERT_TRUE(effect.Presets && effect.Presets->size() == 2);
  EXPECT_EQ(effect.Presets->at(0).Parameters->at("Temperature").Value, 0.0);
  EXPECT_FALSE(effect.Presets->at(1).Parameters);
  ASSERT_TRUE(effect.ExtendedTabGroups);
  EXPECT_EQ(effect.ExtendedTabGroups->at(0).TabGroups.at(0).SelectedByDefault, true);
  EXPECT_FALSE(effect.ExtendedTabGroups->at(0).TabGroups.at(1).Color);
  EXPECT_TRUE(effect.AdvancedGroups && effect.AdvancedGroups->empty());
  EXPECT_EQ(encodeLuminarEffect(effect), PlistValue(stored));

  // Each bad record is a copy with one change, so the error can come from nothing else. Here a
  // required key is missing.
  auto withoutPreset = stored;
  withoutPreset.erase("SelectedPresetId");
  EXPECT_THROW(decodeLuminarEffect(withoutPreset), LuminarStateDecodingError);
  auto badTab = stored;
  // The tab group keeps its Identifier but lacks the TabGroups list, which is required.
  badTab["ExtendedTabGroups"] = PlistArray{PlistDict{{"Identifier", "HSL"}}};
  EXPECT_THROW(decodeLuminarEffect(badTab), LuminarStateDecodingError);
}

// Colours are compared as text, so "#C3C3C3" and "#c3c3c3" would differ. The lists mix upper and
// lower case and must not be normalised. The hue list starts and ends with the same red, so its
// seven entries hold a repeated colour on purpose.
TEST(LuminarEffectRecords, NamedColoursKeepTheirCase) {
  EXPECT_EQ(LuminarGradient::neutralColors(), (std::vector<std::string>{"#404243", "#C3C3C3"}));
  EXPECT_EQ(LuminarGradient::hueColors().size(), 7u);
  EXPECT_EQ(LuminarGradient::hueColors().front(), "#ff0000");
  EXPECT_EQ(LuminarGradient::hueColors().back(), "#ff0000");
  EXPECT_EQ(LuminarGradient::saturationColors().at(2), "#8db94b");
  EXPECT_EQ(LuminarGradient::temperatureColors().size(), 5u);
  EXPECT_EQ(LuminarGradient::tintColors().at(1), "#FC00FF");
}

}  // namespace
}  // namespace tremoline::tests
