// The Luminar-only adjustments: the tools description, each creative and AI layer read through the
// state proxies of the three generations, their text forms and resources, and the stack that keeps
// them beside the neutral adjustments.

#include "kit/luminar/luminar_native_adjustments.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "kit/luminar/luminar_catalog_helper.h"
#include "kit/luminar/luminar_neo_state.h"
#include "kit/luminar/luminar_tools.h"
#include "platform/plist/plist.h"
#include "support/image_fixtures.h"
#include "support/kit/luminar/luminar_fixture.h"
#include "support/kit/luminar/luminar_neo_state_fixture.h"
#include "support/kit/luminar/luminar_state_fixture.h"
#include "support/temporary_folder.h"

namespace tremoline::tests {
namespace {

using namespace tremoline::kit;
using platform::PlistArray;
using platform::PlistDict;
using platform::PlistValue;
using L = LayerStateIdentifier;

// Checks how Luminar's own tools are read from edit states of Luminar 4, AI and Neo and kept as
// native adjustments. A test describes a state as a recipe, the fixtures turn it into a property
// list or JSON, and decoding that text gives a state proxy. The tools description then tells which
// effect and key each field comes from and which default applies when the state is silent.
// applyNativeAdjustments collects the results in an adjustment stack. The last tests go through
// whole catalogs on disk, where the state file must carry the name the catalog records.
Luminar4StateProxy proxyOf(const LuminarStateSpec& recipe) {
  return Luminar4StateProxy(Luminar4State::decode(platform::Plist::toXml(luminarStatePlist(recipe)), "state"));
}

// Sets the tool layers alone; the develop layer and everything else keep the recipe's defaults, so
// a test sees no values beyond those it names.
LuminarStateSpec withTools(std::vector<PlistValue> tools) {
  LuminarStateSpec recipe;
  recipe.toolLayers = std::move(tools);
  return recipe;
}

// The layer must be one the tools description holds, because the pointer from tool() is used
// unchecked. An empty result means the layer gives no adjustment, as with a sky that lacks its
// texture's path.
std::optional<LuminarNativeAdjustment> read(const LuminarStateProxy& proxy, L layer) {
  return LuminarNativeAdjustment::fromStateProxy(*LuminarTools::shared().tool(layer), proxy);
}

// Leaves out an absent name or path altogether, so a test can tell a missing entry from an empty
// one. The data type 6 is what makes the decoder read the map as texts.
PlistValue texture(std::optional<std::string> name, std::optional<std::string> path) {
  PlistDict map;
  if (name) map["MPParameterOptionalDataOrigFileNameKey"] = *name;
  if (path) map["MPParameterOptionalDataPathKey"] = *path;
  return PlistDict{{"OptionalDataType", 6}, {"OptionalData", map}, {"Value", 0.0}};
}

// Guards the tools description against accidental edits. Proxies ask for parameters by position,
// so inserting or moving one shifts the meaning of the later positions even if the keys stay
// correct.
TEST(LuminarTools, TheDescriptionHoldsEveryToolOnce) {
  const auto& tools = LuminarTools::shared();
  // Parameter lists in the order the proxies are asked by position.
  const std::vector<std::pair<L, std::size_t>> sizes{
      {L::AdvancedContrastAdjustmentLayer, 6}, {L::AugmentedSkyAiAdjustmentLayer, 38},
      {L::DenoiseLaplacianEffect, 4},          {L::DetailsEnhancerAdjustmentLayer, 15},
      {L::DramaticEffectAdjustmentLayer, 5},   {L::EnhanceAiAdjustmentLayer, 6},
      {L::FaceAiAdjustmentLayer, 17},          {L::FilmGrainAdjustmentLayer, 3},
      {L::GlowEffectAdjustmentLayer, 5},       {L::GlowOrtonEffectAdjustmentLayer, 6},
      {L::HighKeyAdjustmentLayer, 11},         {L::LandscapeEnhancerAdjustmentLayer, 7},
      {L::MateLookAdjustmentLayer, 7},         {L::MysticalEffectAdjustmentLayer, 6},
      {L::SkinAiAdjustmentLayer, 22},          {L::SkyReplacementAiAdjustmentLayer, 30},
      {L::StructureAiAdjustmentLayer, 4},      {L::SunLightRaysAdjustmentLayer, 18}};
  // The equal count, together with finding each listed layer below, rules out both a missing tool
  // and an extra one.
  EXPECT_EQ(tools.tools().size(), sizes.size());
  for (const auto& [layer, size] : sizes) {
    SCOPED_TRACE(std::string(rawValue(layer)));
    const auto* tool = tools.tool(layer);
    ASSERT_TRUE(tool);
    EXPECT_EQ(tool->parameters.size(), size);
  }
  // The key "Masking" occurs twice in this tool, at position 4 for the details effect and at 13
  // for the sharpening effect. The effect name has to be part of the lookup, or one value would be
  // taken for the other.
  const auto* details = tools.tool(L::DetailsEnhancerAdjustmentLayer);
  EXPECT_EQ(details->parameters[4].key, "Masking");
  EXPECT_EQ(details->parameters[4].effect, "MIPLDetailsEffect");
  EXPECT_EQ(details->parameters[13].key, "Masking");
  EXPECT_EQ(details->parameters[13].effect, "MIPLSharpenEffect");
  EXPECT_EQ(tools.tool(L::SkinAiAdjustmentLayer)->parameters[14].searchedKey(), "Model");
  // Reading and writing defaults differ where Luminar's own do.
  const auto* dramatic = tools.tool(L::DramaticEffectAdjustmentLayer);
  // A missing saturation is read as -25, yet a writer puts 0 for the parameter at position 4. The
  // two defaults are separate and must not be merged.
  EXPECT_EQ(dramatic->field("saturation")->defaultNumber, -25);
  EXPECT_EQ(dramatic->parameters[4].write, 0);

  const std::vector<std::pair<const char*, std::size_t>> vocabularies{{"DevelopAdjustmentSubLayer", 13},
                                                                      {"BlacksWhitesEffectSubLayer", 3},
                                                                      {"ClarityLayerSubLayer", 1},
                                                                      {"CurveLayer", 4},
                                                                      {"BWChannelsAdjustmentSubLayer", 13},
                                                                      {"ExtendedColorAdjustmentSubLayer", 31},
                                                                      {"LensCorrectionAdjustmentSubLayer", 21}};
  for (const auto& [kind, size] : vocabularies) {
    ASSERT_TRUE(tools.develop(kind)) << kind;
    EXPECT_EQ(tools.develop(kind)->keys.size(), size) << kind;
  }
  // keyEffects runs parallel to keys: the entry at index i names the effect that holds the key at
  // index i. Adding a key without its effect would shift the pairs after it.
  EXPECT_EQ(tools.develop("ExtendedColorAdjustmentSubLayer")->keyEffects[2], "MIPLHueShiftEffect");
  ASSERT_EQ(tools.whiteBalancePresets().size(), 8u);
  // The list also holds a separator, so an index into it is a position in the list and not a count
  // of presets.
  EXPECT_EQ(tools.whiteBalancePresets()[1].name, "separator");
  EXPECT_EQ(tools.whiteBalancePresets()[3].temperature, 0.0);

  // A damaged description names what is wrong.
  const auto broken = [](const char* text) {
    // Gives the error's text, or "accepted" when nothing was thrown. Other exceptions, such as a
    // JSON syntax error, are let through and fail the test, so a typing mistake in a case cannot
    // pass for a rejected description.
    try {
      LuminarTools::fromJson(nlohmann::json::parse(text));
    } catch (const LuminarToolsError& error) {
      return std::string(error.what());
    }
    return std::string("accepted");
  };
  EXPECT_NE(broken(R"({"develop":{}})").find("tools"), std::string::npos);
  EXPECT_NE(broken(R"({"develop":{},"tools":[{"enumeration":"X","layer":"NoSuchLayer","type":"T","effects":[],)"
                   R"("description":"","fields":[],"parameters":[]}]})")
                .find("no known layer"),
            std::string::npos);
  // The parameter names effect "F" while the tool lists only "E". Every other part is valid, so
  // this mismatch is the one thing to report.
  EXPECT_NE(broken(R"({"develop":{},"tools":[{"enumeration":"X","layer":"FadeEffect","type":"T","effects":["E"],)"
                   R"("description":"","fields":[],"parameters":[{"key":"A","effect":"F"}]}]})")
                .find("effect the tool does not have"),
            std::string::npos);
  // A declared field needs a parameter that fills it; with no parameters, field "a" could never
  // get a value.
  EXPECT_NE(broken(R"({"develop":{},"tools":[{"enumeration":"X","layer":"FadeEffect","type":"T","effects":["E"],)"
                   R"("description":"","fields":[{"name":"a"}],"parameters":[]}]})")
                .find("filled by no parameter"),
            std::string::npos);
  // How a writer builds each record: a value from somewhere or none said, records Luminar can read.
  const auto tool = [](const char* parameter) {
    // Wraps one parameter in a description that is otherwise valid, so the outcome of each case
    // below depends on that parameter alone.
    return std::string(R"({"develop":{},"tools":[{"enumeration":"X","layer":"FadeEffect","type":"T","effects":["E"],)"
                       R"("description":"","fields":[],"parameters":[)") +
           parameter + "]}]}";
  };
  // The temporary string lives until the end of the full expression, so the pointer from c_str()
  // stays valid throughout the call to broken().
  EXPECT_NE(broken(tool(R"({"key":"A","effect":"E"})").c_str()).find("A is written without a value"),
            std::string::npos);
  // There are two ways to go without a value: the build section says there is none, or the
  // parameter is marked as not written at all.
  EXPECT_EQ(broken(tool(R"({"key":"A","effect":"E","build":{"noValue":true,"Hidden":true}})").c_str()), "accepted");
  EXPECT_EQ(broken(tool(R"({"key":"A","effect":"E","written":false})").c_str()), "accepted");
  // "write":0 satisfies the rule about values, which leaves the text in place of a boolean for
  // Hidden as the only fault. The message must name both the parameter and its build section.
  EXPECT_NE(broken(tool(R"({"key":"A","effect":"E","write":0,"build":{"Hidden":"yes"}})").c_str()).find("A \"build\""),
            std::string::npos);
  // This parameter has no value to write either, yet the conversion is what must be reported, so
  // that check has to come before the one for a missing value.
  EXPECT_NE(broken(tool(R"({"key":"A","effect":"E","conversion":"scaled"})").c_str()).find("unknown conversion"),
            std::string::npos);
  ASSERT_TRUE(tools.lensCorrection());
  // The complete record holds 24 parameters, while the vocabulary checked above has 21 keys. The
  // two counts are separate and need not agree.
  EXPECT_EQ(tools.lensCorrection()->Parameters.size(), 24u);
}

TEST(LuminarTools, LayerIdentifiersMatchLuminarsTexts) {
  for (std::size_t i = 0; i < kLayerStateIdentifierCount; ++i) {
    // The cast works because the layers are numbered from 0 without gaps up to the count. The
    // round trip also shows that no two layers share a text, since a shared text could lead back
    // to just one of them.
    const auto layer = static_cast<L>(i);
    EXPECT_EQ(layerStateIdentifierFromRawValue(rawValue(layer)), layer);
  }
  // The stored text can differ from the name in the code: "FadeEffect" stands for
  // MateLookAdjustmentLayer, and the code's own name is not accepted. The match respects case, so
  // "fadeeffect" finds nothing.
  EXPECT_EQ(layerStateIdentifierFromRawValue("FadeEffect"), L::MateLookAdjustmentLayer);
  EXPECT_FALSE(layerStateIdentifierFromRawValue("MateLookAdjustmentLayer"));
  EXPECT_FALSE(layerStateIdentifierFromRawValue("fadeeffect"));
  EXPECT_EQ(layerName(L::GlowOrtonEffectAdjustmentLayer), "Glow");
  EXPECT_EQ(layerName(L::AdvancedContrastAdjustmentLayer), "Supercontrast");
  EXPECT_FALSE(layerName(L::DevelopAdjustmentSubLayer));
  EXPECT_FALSE(layerName(L::NEO_DefaultEffects));
}

// The colour layer keeps each tool in an effect of its own; every key is found in the effect the
// vocabulary names.
TEST(LuminarTools, ColourKeysAreReadFromTheirEffects) {
  const auto* vocabulary = LuminarTools::shared().develop("ExtendedColorAdjustmentSubLayer");
  ASSERT_TRUE(vocabulary);
  // Grouping by effect name brings together keys that share an effect, so each effect appears once
  // in the layer however the vocabulary orders its keys.
  std::map<std::string, LuminarEffectSpec> effects;
  for (std::size_t i = 0; i < vocabulary->keys.size(); ++i) {
    auto& effect = effects[vocabulary->keyEffects[i]];
    effect.identifier = vocabulary->keyEffects[i];
    // Each key gets its position plus one: the first is 1, the second 2. Distinct values show a
    // mix-up of two keys, and starting from 1 keeps a stored value apart from a zero default.
    effect.parameters[vocabulary->keys[i]] = luminarValue(static_cast<double>(i + 1));
  }
  std::vector<LuminarEffectSpec> list;
  for (auto& [id, effect] : effects) list.push_back(effect);
  const auto proxy = proxyOf(withTools({luminarToolLayer("ExtendedColorAdjustmentLayer", list)}));
  for (std::size_t i = 0; i < vocabulary->keys.size(); ++i) {
    const auto parameter = proxy.extendedColorParameter(vocabulary->keys[i]);
    ASSERT_TRUE(parameter) << vocabulary->keys[i];
    EXPECT_EQ(parameter->value, static_cast<double>(i + 1)) << vocabulary->keys[i];
  }
}

// What each layer of a Luminar 4 state reads as: stored values, defaults where the state is silent.
TEST(LuminarNativeAdjustments, LayersOfALuminar4State) {
  // The check receives the optional itself and not the adjustment, since one case expects no
  // adjustment at all. The other checks assert that it is present before using it.
  struct Case {
    const char* name;
    std::vector<PlistValue> layers;
    L layer;
    std::function<void(const std::optional<LuminarNativeAdjustment>&)> check;
  };
  const auto value = luminarValue;
  std::vector<Case> cases;
  // The effect exists but stores nothing, so every number below is a default from the tools
  // description. The layer is also switched off, which must not keep its values from being read.
  cases.push_back({"sunrays without parameters",
                   {luminarToolLayer("SunLightRaysAdjustmentLayer", {{"MIPLSunLightRaysEffect", {}}}, false)},
                   L::SunLightRaysAdjustmentLayer,
                   [](const auto& v) {
                     ASSERT_TRUE(v);
                     EXPECT_FALSE(v->isEnabled());
                     const std::vector<std::pair<const char*, double>> defaults{
                         {"amount", 0},     {"look", 50},          {"sunraysLength", 65}, {"penetration", 40},
                         {"sunRadius", 40}, {"sunGlowRadius", 70}, {"sunGlowAmount", 60}, {"numberOfRays", 50},
                         {"randomize", 0},  {"sunWarmth", 30},     {"sunraysWarmth", 40}, {"X", 0},
                         {"Y", 0}};
                     for (const auto& [field, number] : defaults) EXPECT_EQ(v->number(field), number) << field;
                   }});
  // Roughness has a record with a name but no value and reads as 30; Size has no record and reads
  // as 20. Both routes end at the field's default, while the stored Amount stays 35.
  cases.push_back(
      {"a parameter without a value reads as the default",
       {luminarToolLayer("GrainNewAdjustmentLayer",
                         {{"MIPLGrainNewEffect", {{"Amount", value(35)}, {"Roughness", PlistDict{{"Name", "R"}}}}}})},
       L::FilmGrainAdjustmentLayer,
       [](const auto& v) {
         ASSERT_TRUE(v);
         EXPECT_TRUE(v->isEnabled());
         EXPECT_FALSE(v->hasMask());
         EXPECT_EQ(v->number("amount"), 35);
         EXPECT_EQ(v->number("roughness"), 30);
         EXPECT_EQ(v->number("size"), 20);
       }});
  // 9.5 reads as off, so the stored number is not simply tested for being other than zero. The
  // text form test below stores 10 for the same switch and gets "yes".
  cases.push_back(
      {"switches are on at 10 only",
       {luminarToolLayer("SkinSoftenerNNEffect",
                         {{"MIPLSkinDefectsEffect", {{"RemoveDefects", value(9.5)}}},
                          {"MIPLSkinSoftenerNNEffect", {{"Amount", value(55)}, {"ShineRemoval", value(20)}}}})},
       L::SkinAiAdjustmentLayer,
       [](const auto& v) {
         ASSERT_TRUE(v);
         EXPECT_FALSE(v->flag("removeSkinDefects"));
         EXPECT_EQ(v->number("amount"), 55);
         EXPECT_EQ(v->number("shineRemoval"), 20);
       }});
  // Boost stands in both effects, and the 99 under the sky enhancer comes first. The expected 40
  // shows that the value is taken from the effect the description names, not from the first match.
  cases.push_back({"each parameter from its own effect, whatever the order",
                   {luminarToolLayer("AIEnhanceAdjustmentLayer",
                                     {{"MIPLSkyEnhancerEffect", {{"Amount", value(12)}, {"Boost", value(99)}}},
                                      {"MIPLDynamicContrastEffect", {{"Boost", value(40)}}}})},
                   L::EnhanceAiAdjustmentLayer,
                   [](const auto& v) {
                     ASSERT_TRUE(v);
                     EXPECT_EQ(v->number("boost"), 40);
                     EXPECT_EQ(v->number("amount"), 12);
                   }});
  // "Amount" means three things here: 10 is dehaze, 20 golden hour and 30 the foliage enhancer.
  // The odd spelling of the two foliage fields is the name the lookup uses, so it must be typed
  // the same way.
  cases.push_back(
      {"one key in three effects",
       {luminarToolLayer("LandscapeEnhancerAdjustmentLayer",
                         {{"MIPLDehazeEffect", {{"Amount", value(10)}}},
                          {"MIPLWarmSkylight_v1_Effect", {{"Amount", value(20)}, {"Color correction", value(5)}}},
                          {"MIPLFoliageEnhanceEffect", {{"Amount", value(30)}, {"Shift", value(-4)}}}})},
       L::LandscapeEnhancerAdjustmentLayer,
       [](const auto& v) {
         ASSERT_TRUE(v);
         EXPECT_EQ(v->number("dehaze"), 10);
         EXPECT_EQ(v->number("goldenHour"), 20);
         EXPECT_EQ(v->number("goldenHourColorCorrection"), 5);
         EXPECT_EQ(v->number("foilageEnhancer"), 30);
         EXPECT_EQ(v->number("foilageHueShift"), -4);
       }});
  // Both Masking values must reach their own field. The sharpening radius is not stored and falls
  // back to 50.
  cases.push_back(
      {"two maskings",
       {luminarToolLayer("DetailsEnhancerAdjustmentLayer", {{"MIPLDetailsEffect", {{"Masking", value(10)}}},
                                                            {"MIPLSharpenEffect", {{"Masking", value(70)}}}})},
       L::DetailsEnhancerAdjustmentLayer,
       [](const auto& v) {
         ASSERT_TRUE(v);
         EXPECT_EQ(v->number("detailsMasking"), 10);
         EXPECT_EQ(v->number("sharpeningMasking"), 70);
         EXPECT_EQ(v->number("sharpeningRadius"), 50);
       }});
  // An empty list is a stored choice and must not be replaced by the default list. The next case
  // leaves the selector out and gets the five default faces.
  cases.push_back({"an empty face selector stays empty",
                   {luminarToolLayer(
                       "FaceEnhancerEffect",
                       {{"MIPLFaceEnhancerEffect",
                         {{"FaceSelector", PlistDict{{"DiscreteValues", PlistArray{}}}}, {"Slim Face", value(15)}}}})},
                   L::FaceAiAdjustmentLayer,
                   [](const auto& v) {
                     ASSERT_TRUE(v);
                     EXPECT_EQ(v->list("faceSelector"), std::vector<std::string>{});
                     EXPECT_EQ(v->number("slimFace"), 15);
                     EXPECT_EQ(v->number("irisAmount"), 100);
                   }});
  cases.push_back({"a face without a selector has five faces",
                   {luminarToolLayer("FaceEnhancerEffect", {{"MIPLFaceEnhancerEffect", {}}})},
                   L::FaceAiAdjustmentLayer,
                   [](const auto& v) {
                     ASSERT_TRUE(v);
                     EXPECT_EQ(v->list("faceSelector"), (std::vector<std::string>{"#1", "#2", "#3", "#4", "#5"}));
                   }});
  // SkyFlip stays the number 10 here, whereas FlipH of the augmented sky becomes a flag at the
  // same value. The difference comes from the field's description, so the two cannot share one
  // reading.
  cases.push_back({"a sky names its texture",
                   {luminarToolLayer("SkyReplacementAdjustmentLayer",
                                     {{"MIPLSkyReplacementEffect",
                                       {{"Texture", texture("Sunset 1.jpg", "/Volumes/Photos/Skies/Sunset 1.jpg")},
                                        {"SkyFlip", value(10)}}}})},
                   L::SkyReplacementAiAdjustmentLayer,
                   [](const auto& v) {
                     ASSERT_TRUE(v);
                     EXPECT_EQ(v->text("textureName"), "Sunset 1.jpg");
                     EXPECT_EQ(v->number("skyFlip"), 10);  // a number here, not a switch
                     EXPECT_EQ(v->number("preserveColor"), 100);
                   }});
  // The texture has a name but no path, so the read gives no adjustment, although the layer itself
  // is still reported as present.
  cases.push_back(
      {"a sky without the texture's path is none",
       {luminarToolLayer("SkyReplacementAdjustmentLayer",
                         {{"MIPLSkyReplacementEffect", {{"Texture", texture("Sunset 1.jpg", std::nullopt)}}}})},
       L::SkyReplacementAiAdjustmentLayer,
       [](const auto& v) { EXPECT_FALSE(v); }});
  // The stored key "try" fills a field called "_try", so a lookup of the field has to use the
  // underscore. skyLocal is not stored and reads as its default 25.
  cases.push_back(
      {"an augmented sky flips at 10",
       {luminarToolLayer("AugmentedSkyEffect", {{"MIPLAugmentedSkyEffect",
                                                 {{"Texture", texture("bird.png", "/Users/anna/Objects/bird.png")},
                                                  {"FlipH", value(10)},
                                                  {"try", value(0.25)}}}})},
       L::AugmentedSkyAiAdjustmentLayer,
       [](const auto& v) {
         ASSERT_TRUE(v);
         EXPECT_TRUE(v->flag("flipH"));
         EXPECT_EQ(v->number("_try"), 0.25);
         EXPECT_EQ(v->number("skyLocal"), 25);
       }});
  // In Luminar 4 a missing contrast reads as 0. The same field reads as 15 for a Neo state further
  // down, so the default depends on the generation as well as on the field.
  cases.push_back({"Luminar 4's glow has no contrast",
                   {luminarToolLayer("GlowNewAdjustmentLayer",
                                     {{"MIPLGlowNewEffect", {{"Softness", PlistDict{}}, {"Type", value(2)}}}})},
                   L::GlowEffectAdjustmentLayer,
                   [](const auto& v) {
                     ASSERT_TRUE(v);
                     EXPECT_EQ(v->number("contrast"), 0);
                     EXPECT_EQ(v->number("softness"), 15);
                     EXPECT_EQ(v->number("glowType"), 2);
                   }});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto proxy = proxyOf(withTools(c.layers));
    // Holds for every case, including the sky that gives no adjustment: presence of the layer and
    // success of reading it are separate answers.
    EXPECT_TRUE(proxy.hasLayer(c.layer));
    c.check(read(proxy, c.layer));
  }
}

TEST(LuminarNativeAdjustments, ReadersTakeTheEffectEachParameterBelongsTo) {
  const auto proxy = proxyOf(withTools(
      {luminarToolLayer("SkinSoftenerNNEffect", {{"MIPLSkinDefectsEffect", {{"Model", luminarValue(1)}}},
                                                 {"MIPLSkinSoftenerNNEffect", {{"Model", luminarValue(2)}}}}),
       luminarToolLayer("AIEnhanceAdjustmentLayer", {{"MIPLSkyEnhancerEffect", {{"Boost", luminarValue(9)}}}}),
       luminarToolLayer("DetailsEnhancerAdjustmentLayer",
                        {{"MIPLDetailsEffect", {{"Masking", PlistDict{{"Name", "Masking"}}}}}})}));
  // The position selects both effect and key. Position 14 leads to the softener's Model, 2, and
  // position 1 to the defects effect's Model, 1.
  EXPECT_EQ(proxy.toolParameter(L::SkinAiAdjustmentLayer, 14)->value, 2);  // "SkinSoftenerModel" is stored as "Model"
  EXPECT_EQ(proxy.toolParameter(L::SkinAiAdjustmentLayer, 1)->value, 1);
  EXPECT_FALSE(proxy.toolParameter(L::EnhanceAiAdjustmentLayer, 0));  // Boost belongs to dynamic contrast
  // Only the details effect is stored, so the sharpening Masking at position 13 finds nothing and
  // does not borrow the record of the same key.
  EXPECT_FALSE(proxy.toolParameter(L::DetailsEnhancerAdjustmentLayer, 13));
  const auto masking = proxy.toolParameter(L::DetailsEnhancerAdjustmentLayer, 4);
  ASSERT_TRUE(masking);  // a record without a value is still the record
  EXPECT_FALSE(masking->value);
  // A position past the end of the parameter list is answered with nothing, not with an error.
  EXPECT_FALSE(proxy.toolParameter(L::DetailsEnhancerAdjustmentLayer, 99));
  EXPECT_EQ(proxy.layerStatus(L::EnhanceAiAdjustmentLayer), (LayerStatus{true, false}));
  // The develop layer is present, as the last check shows, yet its status is the default one. A
  // default status therefore does not prove that a layer is missing.
  EXPECT_EQ(proxy.layerStatus(L::DevelopAdjustmentSubLayer), LayerStatus{});
  EXPECT_FALSE(proxy.hasLayer(L::VignetteAdjustmentLayer));
  EXPECT_TRUE(proxy.hasLayer(L::DevelopAdjustmentSubLayer));
}

// Beside the fields, a tool keeps every record its parameter list names, as the state stored it, so
// a Luminar writer can give back what no field holds.
TEST(LuminarNativeAdjustments, EachToolKeepsItsStoredRecords) {
  const PlistDict model{{"Name", "Model"},
                        {"Hidden", true},
                        {"Value", 2.0},
                        {"DiscreteValues", PlistArray{"strong (2.0)", "light (2.1)"}}};
  auto recipe = withTools(
      {luminarToolLayer(
           "SkinSoftenerNNEffect",
           {{"MIPLSkinDefectsEffect", {{"Model", luminarValue(1)}}},
            {"MIPLSkinSoftenerNNEffect", {{"Model", model}, {"Boost", luminarValue(50)}, {"Noise", PlistDict{}}}}}),
       luminarToolLayer("GlowOrtonAdjustmentLayer", {{"MIPLOrtonGlowEffect", {{"Amount", luminarValue(37.5)}}}})});
  // Decodes through the AI form of the state, and the stack is then filled in one step as the
  // catalog reader's result would be used.
  const LuminarAIStateProxy ai(Luminar4State::decodeAI(platform::Plist::toXml(luminarAIStatePlist(recipe)), "state"));
  LuminarImageAdjustmentStack stack;
  applyNativeAdjustments(stack, &ai);
  const auto& skin = *stack.nativeAdjustments->at(L::SkinAiAdjustmentLayer);
  // Each effect's own record, under the key it is stored by, presentation and all.
  ASSERT_TRUE(skin.storedParameter("MIPLSkinSoftenerNNEffect", "Model"));
  EXPECT_EQ(*skin.storedParameter("MIPLSkinSoftenerNNEffect", "Model"),
            decodeLuminarEffectParameter(PlistValue(model)));
  EXPECT_EQ(skin.storedParameter("MIPLSkinDefectsEffect", "Model")->value, 1);
  EXPECT_EQ(skin.storedParameter("MIPLSkinSoftenerNNEffect", "Boost")->value, 50);
  // A record without a value is kept as it is; a key the state lacks is not made up.
  EXPECT_EQ(*skin.storedParameter("MIPLSkinSoftenerNNEffect", "Noise"), LuminarEffectParameter{});
  // Records are found by the key the state stores. "SkinSoftenerModel" is the description's name
  // for the parameter, so it finds nothing here even though its record is kept under "Model".
  EXPECT_FALSE(skin.storedParameter("MIPLSkinSoftenerNNEffect", "Softness"));
  EXPECT_FALSE(skin.storedParameter("MIPLSkinSoftenerNNEffect", "SkinSoftenerModel"));
  // One record from the defects effect plus Model, Boost and Noise from the softener make four.
  // Keys the state lacks add nothing to the count, although their fields have defaults.
  EXPECT_EQ(skin.storedParameters().size(), 4u);
  // Luminar AI's glow keeps the records of its glow-Orton effect.
  const auto& glow = *stack.nativeAdjustments->at(L::GlowEffectAdjustmentLayer);
  EXPECT_EQ(glow.storedParameter("MIPLOrtonGlowEffect", "Amount")->value, 37.5);
  // The white balance of the develop layer is no tool and keeps none.
  EXPECT_TRUE(stack.nativeAdjustments->at(L::DevelopAdjustmentSubLayer)->storedParameters().empty());
}

TEST(LuminarNativeAdjustments, TextFormsAndResources) {
  const auto proxy = proxyOf(withTools(
      {luminarToolLayer("SkinSoftenerNNEffect", {{"MIPLSkinDefectsEffect", {{"RemoveDefects", luminarValue(10)}}},
                                                 {"MIPLSkinSoftenerNNEffect",
                                                  {{"Amount", luminarValue(55)}, {"ShineRemoval", luminarValue(20)}}}}),
       luminarToolLayer("GlowNewAdjustmentLayer", {{"MIPLGlowNewEffect", {{"Type", luminarValue(2.7)}}}}, false),
       luminarToolLayer("SkyReplacementAdjustmentLayer",
                        {{"MIPLSkyReplacementEffect",
                          {{"Texture", texture("Sunset 1.jpg", "/Volumes/Photos/Skies/Sunset 1.jpg")}}}}),
       luminarToolLayer(
           "AugmentedSkyEffect",
           {{"MIPLAugmentedSkyEffect", {{"Texture", texture("Sunset 1.jpg", "/Volumes/Photos/Skies/Sunset 1.jpg")}}}}),
       luminarToolLayer("GrainNewAdjustmentLayer", {{"MIPLGrainNewEffect", {}}})}));
  // Numbers print with three decimals and switches as words. Fields the recipe leaves unset do not
  // all appear, so the text is a summary and not a full copy of the adjustment.
  EXPECT_EQ(read(proxy, L::SkinAiAdjustmentLayer)->description(),
            "Skin Ai[On] (amount=55.000, shineRemoval=20.000, removeSkinDefects:yes)");
  // The stored type 2.7 prints as 2, so the fraction is cut off; rounding would give 3.
  EXPECT_EQ(read(proxy, L::GlowEffectAdjustmentLayer)->description(),
            "Glow Effect[Off] (amount=0.000, brightness=0.000, softness=15.000, type=2, warmth=0.000)");
  const auto sky = read(proxy, L::SkyReplacementAiAdjustmentLayer);
  EXPECT_EQ(sky->description(),
            "Sky Replacement Ai[On] (texture=Sunset 1.jpg path=/Volumes/Photos/Skies/Sunset 1.jpg)");
  ASSERT_TRUE(sky->resourcesToCopy());
  ASSERT_EQ(sky->resourcesToCopy()->size(), 1u);
  // The name combines a fixed prefix, the kind of sky and the file name. Both skies use the same
  // picture here but get different names, so their copies do not collide.
  EXPECT_EQ(sky->resourcesToCopy()->front().name, "MIPLResource_%-%SkyTextures%-%Sunset 1.jpg");
  EXPECT_EQ(sky->resourcesToCopy()->front().originalPath, "/Volumes/Photos/Skies/Sunset 1.jpg");
  EXPECT_EQ(read(proxy, L::AugmentedSkyAiAdjustmentLayer)->resourcesToCopy()->front().name,
            "MIPLResource_%-%SkySFX%-%Screen%-%Sunset 1.jpg");
  // A tool that uses no files answers with no list at all, which is why the sky's list is asserted
  // before it is used.
  EXPECT_FALSE(read(proxy, L::FilmGrainAdjustmentLayer)->resourcesToCopy());

  LuminarStateSpec none;
  const auto plain = proxyOf(none);
  // White balance always yields an adjustment, even from a state that sets none: both numbers are
  // then 0 and it counts as switched off.
  EXPECT_EQ(LuminarNativeAdjustment::whiteBalanceTemperature(plain).description(),
            "WB Temperature[Off] (temperature=0.000 tint=0.000)");
}

TEST(LuminarNativeAdjustments, WhiteBalanceOfTheDevelopLayer) {
  struct Case {
    PlistValue temperature;
    double expected;
    std::optional<double> normalized;
  };
  // 55 with a multiplier of 100 gives 5500; without a multiplier the 55 stands as it is. With a
  // multiplier but no value the result is 0, and the normalised 12.5 is kept in a field of its
  // own.
  const std::vector<Case> cases{
      {PlistDict{{"Value", 55.0}, {"NumberMultiplier", 100.0}}, 5500, std::nullopt},
      {PlistDict{{"Value", 55.0}}, 55, std::nullopt},
      {PlistDict{{"NumberMultiplier", 100.0}, {"NormalizedValue", 12.5}}, 0, 12.5},
  };
  for (const auto& c : cases) {
    auto state = luminarStatePlist(LuminarStateSpec{});
    // Walks down to the first effect of the develop layer by reference, so the assignment below
    // changes the document in place. The path follows the fixture's nesting, where each first
    // element leads to the next, and the change has to be made before the document is turned into
    // XML.
    auto& root = (*state.dict())["Layers"];
    auto& develop = (*(*(*(*root.array())[0].dict())["SubLayersStates"].array())[0].dict())["SubLayersStates"];
    auto& effect = (*(*(*develop.array())[0].dict())["EffectsArray"].array())[0];
    (*(*effect.dict())["Parameters"].dict())["Temperature"] = c.temperature;
    const Luminar4StateProxy proxy(Luminar4State::decode(platform::Plist::toXml(state), "state"));
    const auto wb = LuminarNativeAdjustment::whiteBalanceTemperature(proxy);
    EXPECT_EQ(wb.number("temperature"), c.expected);
    EXPECT_EQ(wb.optionalNumber("n_temperature"), c.normalized);
    // No switch is stored for white balance. It counts as enabled when the temperature is not 0,
    // so the third case is off despite its normalised value.
    EXPECT_EQ(wb.isEnabled(), c.expected != 0);
  }
}

// The generations keep their glow apart: Luminar AI in a glow-Orton layer of its own, Neo's tools
// answer from their entries.
TEST(LuminarNativeAdjustments, AIAndNeoProxies) {
  // Holds both glows with different amounts, 37.5 in the glow-Orton layer and 99 in the other,
  // which is switched off. The amount and the on or off state then show which layer a proxy has
  // read.
  auto recipe = withTools(
      {luminarToolLayer("GlowOrtonAdjustmentLayer",
                        {{"MIPLOrtonGlowEffect", {{"Contrast", luminarValue(0)}, {"Amount", luminarValue(37.5)}}}}),
       luminarToolLayer("GlowNewAdjustmentLayer", {{"MIPLGlowNewEffect", {{"Amount", luminarValue(99)}}}}, false)});
  LuminarAIStateProxy ai(Luminar4State::decode(platform::Plist::toXml(luminarStatePlist(recipe)), "state"));
  EXPECT_TRUE(ai.hasLayer(L::GlowEffectAdjustmentLayer));
  // The AI proxy does not give out the parameter of Luminar 4's own glow layer, although the state
  // stores 99 there. Its answer for the glow comes from the glow-Orton layer instead.
  EXPECT_FALSE(ai.toolParameter(L::GlowEffectAdjustmentLayer, 0));
  LuminarImageAdjustmentStack stack;
  applyNativeAdjustments(stack, &ai);
  ASSERT_TRUE(stack.nativeAdjustments);
  const auto& glow = stack.nativeAdjustments->at(L::GlowEffectAdjustmentLayer);
  EXPECT_EQ(glow->number("amount"), 37.5);
  EXPECT_EQ(glow->number("contrast"), 0);  // stored 0, not the default 15
  EXPECT_TRUE(glow->isEnabled());
  EXPECT_EQ(glow->appVersion(), LuminarAppVersion::luminarAI);

  // Luminar 4 reads the same state's glow from its own layer and ignores the glow-Orton one.
  const auto l4 = proxyOf(recipe);
  // The state does contain a glow-Orton layer, but a Luminar 4 proxy finds no parameter in it.
  EXPECT_FALSE(l4.toolParameter(L::GlowOrtonEffectAdjustmentLayer, 0));
  LuminarImageAdjustmentStack l4Stack;
  applyNativeAdjustments(l4Stack, &l4);
  EXPECT_EQ(l4Stack.nativeAdjustments->at(L::GlowEffectAdjustmentLayer)->number("amount"), 99);
  EXPECT_FALSE(l4Stack.nativeAdjustments->at(L::GlowEffectAdjustmentLayer)->isEnabled());

  LuminarNeoToolSpec develop;
  develop.name = "DefaultEffects";
  develop.effects["MIPLDevelopCommonEffectID"] = {{"Temperature", "12"}};
  // The denoise value is stored inside the develop entry, while the denoise entry added next holds
  // only its mask. The reader has to join the two: 25 from one, switch and mask from the other.
  develop.effects["MIPLDenoiseLaplacianEffect"] = {{"Luminosity", "25"}};
  LuminarNeoToolSpec denoise;
  denoise.name = "DenoiseLaplacianEffect";
  denoise.mask = "mask_2.png";
  LuminarNeoToolSpec grain;
  grain.name = "GrainNewAdjustmentLayer";
  grain.effects["MIPLGrainNewEffect"] = {{"Amount", "60"}};
  LuminarNeoToolSpec glowTool;
  glowTool.name = "GlowNewAdjustmentLayer";
  glowTool.effects["MIPLOrtonGlowEffect"] = {{"Amount", "45"}, {"Contrast", "5"}};
  LuminarNeoStateSpec neoRecipe;
  neoRecipe.tools = {develop, denoise, grain, glowTool};
  const LuminarNeoStateProxy neo(LuminarNeoState::decode(luminarNeoStateJson(neoRecipe).dump(), "ABC.json"),
                                 EXIF::EXIFOrientation::TopLeft, false);
  LuminarImageAdjustmentStack neoStack;
  applyNativeAdjustments(neoStack, &neo);
  ASSERT_TRUE(neoStack.nativeAdjustments);
  const auto& noise = neoStack.nativeAdjustments->at(L::DenoiseLaplacianEffect);
  EXPECT_EQ(noise->number("luminosityDenoise"), 25);
  EXPECT_TRUE(noise->isEnabled() && noise->hasMask());
  // One masked tool is enough to mark the whole stack as having masks.
  EXPECT_TRUE(neoStack.hasMasks);
  EXPECT_EQ(neoStack.nativeAdjustments->at(L::DevelopAdjustmentSubLayer)->number("temperature"), 12);
  // The grain keeps what the user set, from its own entry.
  EXPECT_EQ(neoStack.nativeAdjustments->at(L::FilmGrainAdjustmentLayer)->number("amount"), 60);
  EXPECT_EQ(neoStack.nativeAdjustments->at(L::FilmGrainAdjustmentLayer)->number("roughness"), 30);
  // Neo's glow tool goes by Luminar 4's name and holds the glow-Orton effect.
  const auto& neoGlow = neoStack.nativeAdjustments->at(L::GlowEffectAdjustmentLayer);
  EXPECT_EQ(neoGlow->number("amount"), 45);
  EXPECT_EQ(neoGlow->number("contrast"), 5);
  EXPECT_TRUE(neoGlow->isEnabled());
  EXPECT_TRUE(neoStack.hasNonSupportedAdjustments());

  // A glow tool holding Luminar 4's glow effect gives what that effect shares with the glow-Orton one.
  LuminarNeoToolSpec oldGlow;
  oldGlow.name = "GlowNewAdjustmentLayer";
  oldGlow.effects["MIPLGlowNewEffect"] = {{"Amount", "70"}};
  LuminarNeoStateSpec oldRecipe;
  oldRecipe.tools = {develop, oldGlow};
  const LuminarNeoStateProxy oldNeo(LuminarNeoState::decode(luminarNeoStateJson(oldRecipe).dump(), "DEF.json"),
                                    EXIF::EXIFOrientation::TopLeft, false);
  LuminarImageAdjustmentStack oldStack;
  applyNativeAdjustments(oldStack, &oldNeo);
  EXPECT_EQ(oldStack.nativeAdjustments->at(L::GlowEffectAdjustmentLayer)->number("amount"), 70);
  // The stored effect has an amount but no contrast, so the contrast falls back to the glow-Orton
  // default of 15.
  EXPECT_EQ(oldStack.nativeAdjustments->at(L::GlowEffectAdjustmentLayer)->number("contrast"), 15);
}

// A plain text is taken as the path, and the part after the last slash or backslash becomes the
// name. A text holding a JSON map gives name and path separately, so "Sunset 1.jpg" can point to a
// file called "s.jpg". A map without a path, or a path that ends in a slash, gives no adjustment.
TEST(LuminarNativeAdjustments, NeoSkiesNameTheirTextureByOneText) {
  struct Case {
    const char* text;
    std::optional<std::pair<std::string, std::string>> expected;  // name, path
  } cases[] = {
      {"/Users/hana/Pictures/Skies/\u5915\u713c\u3051.jpg",
       std::pair<std::string, std::string>{"\u5915\u713c\u3051.jpg",
                                           "/Users/hana/Pictures/Skies/\u5915\u713c\u3051.jpg"}},
      {"C:\\Users\\Hana\\Pictures\\Skies\\Sunset 1.jpg",
       std::pair<std::string, std::string>{"Sunset 1.jpg", "C:\\Users\\Hana\\Pictures\\Skies\\Sunset 1.jpg"}},
      {"Sunset 1.jpg", std::pair<std::string, std::string>{"Sunset 1.jpg", "Sunset 1.jpg"}},
      {R"({"MPParameterOptionalDataOrigFileNameKey":"Sunset 1.jpg","MPParameterOptionalDataPathKey":"/Volumes/Skies/s.jpg"})",
       std::pair<std::string, std::string>{"Sunset 1.jpg", "/Volumes/Skies/s.jpg"}},
      {R"({"MPParameterOptionalDataOrigFileNameKey":"Sunset 1.jpg"})", std::nullopt},
      {"", std::nullopt},
      {"/Users/hana/Pictures/Skies/", std::nullopt},
  };
  for (const auto& c : cases) {
    LuminarNeoToolSpec sky;
    sky.name = "SkyReplacementAdjustmentLayer";
    // A number beside the texture shows that handling the text leaves the effect's other
    // parameters alone; it is read back as 35 below.
    sky.effects["MIPLSkyReplacementEffect"] = {{"Horizon", "35"}};
    sky.texts["MIPLSkyReplacementEffect"] = {{"Texture", c.text}};
    LuminarNeoToolSpec augmented;
    augmented.name = "AugmentedSkyEffect";
    augmented.texts["MIPLAugmentedSkyEffect"] = {{"Texture", c.text}};
    LuminarNeoStateSpec recipe;
    recipe.tools = {sky, augmented};
    const LuminarNeoStateProxy neo(LuminarNeoState::decode(luminarNeoStateJson(recipe).dump(), "SKY.json"),
                                   EXIF::EXIFOrientation::TopLeft, false);
    LuminarImageAdjustmentStack stack;
    applyNativeAdjustments(stack, &neo);
    // Holds even when the texture cannot be read. The tool then gives no adjustment, but the stack
    // still has to say that something was lost.
    EXPECT_TRUE(stack.hasNonSupportedAdjustments()) << c.text;
    for (const auto layer : {L::SkyReplacementAiAdjustmentLayer, L::AugmentedSkyAiAdjustmentLayer}) {
      const bool found = stack.nativeAdjustments && stack.nativeAdjustments->count(layer);
      // Must be asserted before at() is used, and both skies are checked because each reads the
      // texture through its own effect.
      ASSERT_EQ(found, c.expected.has_value()) << c.text;
      if (!found) continue;
      const auto& value = stack.nativeAdjustments->at(layer);
      EXPECT_EQ(value->text("textureName"), c.expected->first) << c.text;
      EXPECT_EQ(value->text("texturePath"), c.expected->second) << c.text;
      EXPECT_EQ(value->appVersion(), LuminarAppVersion::luminarNeo);
      ASSERT_TRUE(value->resourcesToCopy());
      EXPECT_EQ(value->resourcesToCopy()->front().originalPath, c.expected->second);
    }
    if (c.expected) {
      EXPECT_EQ(stack.nativeAdjustments->at(L::SkyReplacementAiAdjustmentLayer)->number("horizon"), 35) << c.text;
    }
  }
  // A number kept as type 0 optional data stays a number: only a sky's texture is a map.
  LuminarNeoToolSpec grain;
  grain.name = "GrainNewAdjustmentLayer";
  // A path under Amount looks like a texture but belongs to the grain effect. The record must
  // still be found, without a text map made from it.
  grain.texts["MIPLGrainNewEffect"] = {{"Amount", "/Users/hana/grain.png"}};
  LuminarNeoStateSpec recipe;
  recipe.tools = {grain};
  const LuminarNeoStateProxy neo(LuminarNeoState::decode(luminarNeoStateJson(recipe).dump(), "GRAIN.json"),
                                 EXIF::EXIFOrientation::TopLeft, false);
  const auto amount = neo.toolParameter(L::FilmGrainAdjustmentLayer, 0);
  ASSERT_TRUE(amount);
  EXPECT_FALSE(amount->optionalDataAsStringDictionary);
}

TEST(LuminarNativeAdjustments, TheVersionCarriesThemBesideTheNeutralOnes) {
  TemporaryFolder folder;
  const auto path = folder.file("Trip.luminar");
  // The raw master's own EXIF says how it was shot.
  const auto photos = folder.path() / "Photos";
  // The photo is put where the catalog will say it is: the volume points to this folder and the
  // path to "Trip". Only then can the reader open the file and find its EXIF fields.
  std::filesystem::create_directories(photos / "Trip");
  testing::ExifFields fields;
  // In EXIF a white balance of 1 means manual and a light source of 1 means daylight, which are
  // the two values expected of the camera white balance below.
  fields.whiteBalance = 1;
  fields.lightSource = 1;
  testing::writeBytes(photos / "Trip" / "IMG_0001.CR2",
                      testing::withExifFields(*testing::sceneImage(30, 20).jpegData(0.9), fields));
  {
    // The inner block ends the fixture's life before the reader opens the same catalog file.
    LuminarFixture fixture(path);
    const auto volume = fixture.addVolume("VOL", photos.string());
    LuminarImageRow image;
    image.guid = "IMG";
    image.fileName = "IMG_0001.CR2";
    image.pathId = fixture.addPath(volume, "Trip");
    image.width = 6000;
    image.height = 4000;
    fixture.addState(fixture.addImage(image), "STATE-1", false, true);
  }
  LuminarStateSpec recipe;
  recipe.raw = true;
  recipe.develop = {{"Temperature", 5200}, {"Exposure", 0.5}};
  recipe.toolLayers = {
      luminarToolLayer("GrainNewAdjustmentLayer", {{"MIPLGrainNewEffect", {{"Amount", luminarValue(20)}}}}),
      luminarToolLayer(
          "SkyReplacementAdjustmentLayer",
          {{"MIPLSkyReplacementEffect", {{"Texture", texture("sky.jpg", "/Volumes/Photos/Skies/sky.jpg")}}}}, false),
      luminarToolLayer("AugmentedSkyEffect", {{"MIPLAugmentedSkyEffect", {}}})};
  // The state's name must equal the one given to addState, since that is how the reader gets from
  // the image's current state to this file.
  writeLuminar4State(folder.path().string(), "STATE-1", recipe);
  auto reader = LuminarCatalogHelper::make(path, {});
  reader->load(CatalogLoadingHint::standard);
  // The version's identifier is the image's guid followed by "-MV". The cast is needed because the
  // test looks at a member of the Luminar version, not of its base.
  const auto version = std::dynamic_pointer_cast<LuminarVersionDefinition>(reader->version("IMG-MV"));
  ASSERT_TRUE(version && version->_adjustments);
  const auto& stack = *version->_adjustments;
  const auto develop = stack.developAdjustment();
  ASSERT_TRUE(develop);
  EXPECT_EQ(develop->cameraWB.cameraWB, EXIF::EXIFWhiteBalance::Manual);
  EXPECT_EQ(develop->cameraWB.lightSource, EXIF::EXIFLightSource::Daylight);
  {
    // Forbidden to read the disk: the file is not opened.
    auto skipping = LuminarCatalogHelper::make(
        path, {CatalogHelperConfigurationOption(CatalogHelperConfigurationOption::Case::skipReadMetadataFromDisk)});
    skipping->load(CatalogLoadingHint::standard);
    const auto other = skipping->version("IMG-MV");
    ASSERT_TRUE(other && other->adjustments());
    EXPECT_FALSE(other->adjustments()->developAdjustment()->cameraWB.cameraWB);
  }
  ASSERT_TRUE(stack.nativeAdjustments);
  // The augmented sky names no texture: no value, but the loss still counts.
  std::vector<L> keys;
  for (const auto& [key, value] : *stack.nativeAdjustments) keys.push_back(key);
  // The keys are compared in the order the container gives them, so the test also fixes that
  // order. The augmented sky is missing from the list, yet the stack below still reports a loss.
  EXPECT_EQ(keys, (std::vector<L>{L::DevelopAdjustmentSubLayer, L::FilmGrainAdjustmentLayer,
                                  L::SkyReplacementAiAdjustmentLayer}));
  EXPECT_TRUE(stack.hasNonSupportedAdjustments());
  EXPECT_TRUE(stack.hasNativeAdjustments());
  EXPECT_TRUE(stack.hasEnabledNativeAdjustments());
  EXPECT_FALSE(stack.hasMasks);
  EXPECT_EQ(stack.nativeAdjustments->at(L::DevelopAdjustmentSubLayer)->number("temperature"), 5200);
  const auto resources = luminarResourcesToCopy(stack);
  ASSERT_TRUE(resources);
  // The sky's layer is switched off, but its picture is still listed for copying, so switching a
  // tool off does not drop its resource.
  ASSERT_EQ(resources->size(), 1u);
  EXPECT_EQ(resources->front().name, "MIPLResource_%-%SkyTextures%-%sky.jpg");
  EXPECT_NE(
      stack.description().find("\nNative Adj: WB Temperature[On] (temperature=5200.000 tint=0.000), Film Grain[On]"),
      std::string::npos);

  // Only the develop layer: its white balance is kept, nothing is lost.
  LuminarImageAdjustmentStack developOnly;
  // A default state yields a white balance of 0. The stack therefore has a native adjustment but
  // no enabled one, and as nothing was left untranslated it reports no loss.
  const auto proxy = proxyOf(LuminarStateSpec{});
  applyNativeAdjustments(developOnly, &proxy);
  EXPECT_FALSE(developOnly.hasNonSupportedAdjustments());
  EXPECT_TRUE(developOnly.hasNativeAdjustments());
  EXPECT_FALSE(developOnly.hasEnabledNativeAdjustments());
  ASSERT_TRUE(luminarResourcesToCopy(developOnly));
  // An empty list means there were native adjustments and none needs a file. The stack filled from
  // no proxy has no list at all, so a caller must test for both.
  EXPECT_TRUE(luminarResourcesToCopy(developOnly)->empty());
  LuminarImageAdjustmentStack none;
  // A null proxy is allowed and leaves the stack without native adjustments.
  applyNativeAdjustments(none, nullptr);
  EXPECT_FALSE(none.hasNativeAdjustments());
  EXPECT_FALSE(luminarResourcesToCopy(none));
  EXPECT_NE(none.description().find("\nNative Adj: None"), std::string::npos);
}

// The stack's own description: what a bug report shows of a version read from Luminar.
TEST(LuminarNativeAdjustments, TheStackDescribesItselfLineByLine) {
  LuminarImageAdjustmentStack plain;
  plain.originalImageSize_ = {6000, 4000};
  LuminarImageAdjustmentStack turned = [] {
    LuminarImageAdjustmentStack stack;
    stack.stateId = "S-1";
    stack.originalImageSize_ = {6000, 4000};
    // The rotation adds "rot90:90" to the size line. The stack without a rotation prints the size
    // alone, and the width and height stay 6000 and 4000 in both.
    stack.originalImageRotation_ = 90;
    stack.originalImageIsRaw_ = true;
    StraightenAdjustment straighten;
    straighten.rotation = 1.5;
    stack.straightenAdjustment_ = straighten;
    return stack;
  }();
  const struct {
    const char* name;
    // A reference, so both stacks must outlive the table; they are declared before it for that
    // reason. The whole text is compared, down to the double space after "Develop Adj:", so a
    // change of wording shows up here.
    const LuminarImageAdjustmentStack& stack;
    std::string text;
  } cases[] = {
      {"without a state", plain,
       "StateId: __NO_STATE_ID__\nOriginal Size : [\u2194\uFE0E:6000.0 \u2195\uFE0E:4000.0]\nOriginal File is RAW : "
       "No\nCrop : none\nStraighten : none\nFlip : none\nDevelop Adj:  none\nLocal Adj: none\nRedEye Adj: "
       "none\nNative Adj: None"},
      {"a turned raw file, straightened", turned,
       "StateId: S-1\nOriginal Size : [\u2194\uFE0E:6000.0 \u2195\uFE0E:4000.0 rot90:90]\nOriginal File is RAW : "
       "Yes\nCrop : none\nStraighten : Straighten [\u2221:1.5]\nFlip : none\nDevelop Adj:  none\nLocal Adj: "
       "none\nRedEye Adj: none\nNative Adj: None"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.stack.description(), c.text) << c.name;
}

// Tools the reader does not translate, wherever the state keeps them: on a layer after the first
// (Luminar 4's added layers, Neo's layers_array), in a Neo tool entry that does not decode, or on
// the first layer under a name no reading knows (a tool a later Luminar added). The version then
// counts as edited with tools no destination holds, so the run names it.
TEST(LuminarNativeAdjustments, ToolsTheReaderDoesNotTranslateCountAsUntranslated) {
  const auto grain = [](bool enabled) {
    return luminarToolLayer("GrainNewAdjustmentLayer", {{"MIPLGrainNewEffect", {{"Amount", luminarValue(20)}}}},
                            enabled);
  };
  const auto luminar4 = [](std::optional<PlistValue> secondLayer) {
    auto document = luminarStatePlist(LuminarStateSpec{});
    // Adds the tool beside the first layer, not inside it. The reader translates grain on the
    // first layer, so it is the position alone that makes this one count as untranslated.
    if (secondLayer) (*document.dict())["Layers"].array()->push_back(*secondLayer);
    return platform::Plist::toXml(document);
  };
  // A switched-on tool of the image's own layer that nothing translates.
  const auto luminar4Tool = [] {
    LuminarStateSpec recipe;
    recipe.toolLayers = {luminarToolLayer("PhotoFilterAdjustmentLayer",
                                          {{"MIPLPhotoFilterEffect", {{"Amount", luminarValue(40)}}}})};
    return platform::Plist::toXml(luminarStatePlist(recipe));
  };
  LuminarNeoToolSpec develop;
  develop.name = "DefaultEffects";
  develop.effects["MIPLDevelopCommonEffectID"] = {{"Exposure", "0.5"}};
  LuminarNeoToolSpec denoise;
  denoise.name = "DenoiseLaplacianEffect";
  // A copy taken before any other change, so the two entries differ in the switch alone. In Neo's
  // recipe the switch is a text.
  auto denoiseOff = denoise;
  denoiseOff.enabled = "false";
  // A tool a later Neo added, switched on beside the develop: nothing translates it.
  LuminarNeoToolSpec harmony;
  harmony.name = "ColorHarmonyEffect";
  // The develop entry always comes first on the first layer, followed by the tools in first; the
  // tools in second go to another layer. Each case can so add a single oddity to a state that is
  // otherwise translated completely.
  const auto neo = [&](std::vector<LuminarNeoToolSpec> second, bool undecodableEntry,
                       std::vector<LuminarNeoToolSpec> first = {}) {
    LuminarNeoStateSpec recipe;
    recipe.tools = {develop};
    recipe.tools.insert(recipe.tools.end(), first.begin(), first.end());
    recipe.secondLayerTools = std::move(second);
    auto document = luminarNeoStateJson(recipe);
    // Puts a bare text into a list whose other entries are objects. That entry cannot be decoded,
    // but it must not cost the state its other tools.
    if (undecodableEntry) document["layers_array"][0]["edits_array"].push_back("GrainNewAdjustmentLayer");
    return document.dump();
  };
  struct Case {
    const char* name;
    const char* catalog;
    std::string state;
    bool untranslated;
  };
  // Each kind of hidden tool has a counterpart that must not count: the first layer alone, or the
  // same tool switched off. Without these, a reader that reported a loss for every state would
  // pass.
  const Case cases[] = {
      {"Luminar 4, the first layer alone", "Trip.luminar", luminar4(std::nullopt), false},
      {"Luminar 4, a film grain on a layer of its own", "Trip.luminar", luminar4(grain(true)), true},
      {"Luminar 4, that layer switched off", "Trip.luminar", luminar4(grain(false)), false},
      {"Luminar 4, a first-layer tool the reader does not translate", "Trip.luminar", luminar4Tool(), true},
      {"Neo, the first layer alone", "Trip.luminarneo", neo({}, false), false},
      {"Neo, a denoise on a second layer", "Trip.luminarneo", neo({denoise}, false), true},
      {"Neo, that denoise switched off", "Trip.luminarneo", neo({denoiseOff}, false), false},
      {"Neo, a tool entry that does not decode", "Trip.luminarneo", neo({}, true), true},
      {"Neo, a first-layer tool the reader does not translate", "Trip.luminarneo", neo({}, false, {harmony}), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryFolder folder;
    const auto path = folder.file(c.catalog);
    const bool isNeo = std::string(c.catalog).ends_with("neo");
    // Neo's recorded name already includes its extension, while Luminar 4's gets ".state" added on
    // disk. The name given to addState and the file written below must follow the same rule, or
    // the state is not found.
    const std::string stateName = isNeo ? "5F1C.json" : "STATE-1";
    {
      LuminarFixture fixture(path);
      const auto volume = fixture.addVolume("VOL", "C:/");
      LuminarImageRow image;
      image.guid = "IMG";
      image.fileName = "IMG_0001.JPG";
      image.pathId = fixture.addPath(volume, "Users/\xE7\x94\xB0\xE4\xB8\xAD/Pictures");
      image.width = 6000;
      image.height = 4000;
      fixture.addState(fixture.addImage(image), stateName, false, true);
    }
    const auto history = folder.path() / "History";
    std::filesystem::create_directories(history);
    // Binary mode writes the state's bytes unchanged on every platform. The temporary stream
    // closes at the end of the statement, so the file is complete before the reader loads it.
    std::ofstream(history / (isNeo ? stateName : stateName + ".state"), std::ios::binary) << c.state;
    auto reader = LuminarCatalogHelper::make(path, {});
    ASSERT_TRUE(reader);
    reader->load(CatalogLoadingHint::standard);
    const auto version = reader->version("IMG-MV");
    ASSERT_TRUE(version && version->adjustments());
    // Shows that the state was really read, including the one with an entry that does not decode.
    // Otherwise the answer below could come from a failed read and say nothing about the tools.
    EXPECT_EQ(version->adjustments()->origin(), DataOrigin::originalOK);
    EXPECT_EQ(version->adjustments()->hasNonSupportedAdjustments(), c.untranslated);
  }
}

}  // namespace
}  // namespace tremoline::tests
