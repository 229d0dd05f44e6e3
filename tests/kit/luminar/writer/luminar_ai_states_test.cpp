// The Luminar AI histories the writer stores: which states a version gets, the develop layer's fixed
// tree, the layers of the Luminar-only tools, and the landscape layer, read back by our own reader.

#include <gtest/gtest.h>

#include <algorithm>

#include "kit/adjustments/stored_image_adjustment_stack.h"
#include "kit/luminar/luminar_ai_layer_state_factory.h"
#include "kit/luminar/luminar_definitions.h"
#include "kit/luminar/luminar_native_adjustments.h"
#include "kit/luminar/luminar_neo_state.h"
#include "kit/luminar/luminar_sky_layers.h"
#include "platform/plist/plist.h"
#include "support/kit/luminar/luminar_neo_state_fixture.h"
#include "support/kit/luminar/luminar_state_fixture.h"

namespace tremoline::kit {
namespace {

using L = LayerStateIdentifier;
using platform::PlistDict;
using platform::PlistValue;
using tests::luminarToolLayer;
using tests::luminarValue;

// Another catalog's stack: develop settings and geometry, no Luminar tools.
struct PlainStack final : StoredImageAdjustmentStack {
  PlainStack() : StoredImageAdjustmentStack({6000, 4000}, false, 0, 0) {}
  std::string description() const override { return "plain"; }
};

// A Luminar stack as the reader makes it from a Luminar AI state holding these tool layers.
std::shared_ptr<LuminarImageAdjustmentStack> luminarStack(std::vector<PlistValue> tools) {
  // The tools pass through a whole document: property list, XML, decoding, proxy. The stack
  // therefore holds the records as the reader stores them, and the tests compare the writer with
  // real input rather than with settings made by hand.
  tests::LuminarStateSpec recipe;
  recipe.toolLayers = std::move(tools);
  const LuminarAIStateProxy proxy(
      Luminar4State::decodeAI(platform::Plist::toXml(tests::luminarAIStatePlist(recipe)), "state"));
  auto stack = std::make_shared<LuminarImageAdjustmentStack>();
  stack->originalImageSize_ = {6000, 4000};
  // The list of layer identifiers and the tools' settings are filled separately: this line takes
  // the names, the next call the values.
  stack->nativeLayers = proxy.luminarOnlyLayers();
  applyNativeAdjustments(*stack, &proxy);
  return stack;
}

// Wraps a stack in a version, which is what writableStates takes. The master's size is fixed at
// 6000 by 4000, so the stack and the crop of a case must use that size too.
std::shared_ptr<LuminarVersionDefinition> versionOf(std::shared_ptr<LuminarImageAdjustmentStack> stack) {
  auto version = std::make_shared<LuminarVersionDefinition>("M1");
  version->_masterFileWidth = 6000;
  version->_masterFileHeight = 4000;
  version->_adjustments = std::move(stack);
  return version;
}

// A crop well inside a 6000 by 4000 image: it starts at 100, 200 and reaches 3100, 2200.
CropAdjustment aCrop() {
  CropAdjustment crop{};
  crop.isEnabled = true;
  crop.originalSize = {6000, 4000};
  crop.origin = {100, 200};
  crop.newSize = {3000, 2000};
  return crop;
}

// Gives the children of the root layer, where the develop layer and the tools lie side by side.
// The result is a reference into the state, so the state must outlive it, and both the layers and
// the sub-layers must be set.
const std::vector<LuminarLayerState>& subLayers(const Luminar4State& state) {
  return *state.layers->front().subLayersStates;
}

// A layer without an identifier is listed as "-" instead of being left out, so positions in the
// list still match positions in the tree.
std::vector<std::string> identifiers(const std::vector<LuminarLayerState>& layers) {
  std::vector<std::string> found;
  for (const auto& layer : layers) found.push_back(layer.layerIdentifier.value_or("-"));
  return found;
}

// Looks a record up by its effect's identifier and then by its key. A missing key makes `at`
// throw, so a test that reads a record also shows that the writer stored it, even where the record
// is empty. The reference points into the layer.
const LuminarEffectParameter& parameter(const LuminarLayerState& layer, const std::string& effect,
                                        const std::string& key) {
  const auto found = std::find_if(layer.effectsArray->begin(), layer.effectsArray->end(),
                                  [&](const LuminarEffect& e) { return e.Identifier == effect; });
  EXPECT_NE(found, layer.effectsArray->end()) << effect;
  return found->Parameters.at(key);
}

// Runs a table of stacks through writableStates and checks the whole history each gives. The
// states and layers of a case are both indexed by the state's position, so the two lists must have
// the same length: one row of layers for every state name, even if the row is empty.
TEST(LuminarAIStates, AHistoryHasOneStatePerToolAfterTheImport) {
  struct Case {
    const char* name;
    bool crop, develop;
    std::vector<PlistValue> tools;
    std::vector<std::string> states;
    // Per state, the root's sub-layers after the develop layer.
    std::vector<std::vector<std::string>> layers;
  };
  // One value per tool is enough here, as the test looks at which layers appear and not at what
  // they hold.
  const auto grain =
      luminarToolLayer("GrainNewAdjustmentLayer", {{"MIPLGrainNewEffect", {{"Amount", luminarValue(40)}}}});
  const auto structure =
      luminarToolLayer("AIStructureEffect", {{"MIPLAIStructureEffect", {{"Amount", luminarValue(25)}}}});
  std::vector<Case> cases;
  // With no crop, no settings and no tools there is no history at all, not even an "Original"
  // state, so the checks per state do not run for this case.
  cases.push_back({"nothing to write", false, false, {}, {}, {}});
  // A crop brings no import state and no layer of its own: both states hold the develop layer
  // alone, and the crop shows in the second state's crop information.
  cases.push_back({"a crop alone", true, false, {}, {"Original", "Crop: Apply"}, {{}, {}}});
  // The one setting is a saturation, which belongs to the extended colour layer; that is why this
  // layer appears beside the develop layer in the import state and not in the original.
  cases.push_back({"develop settings alone",
                   false,
                   true,
                   {},
                   {"Original", "Tremoline Import"},
                   {{}, {"ExtendedColorAdjustmentLayer"}}});
  // The states follow the identifiers' order, the layers Luminar AI's own, whatever the source's order.
  cases.push_back({"a cropped image with two tools and no develop settings",
                   true,
                   false,
                   {grain, structure},
                   {"Original", "Crop: Apply", "Tremoline Import", "Film Grain", "Structure AI"},
                   {{}, {}, {}, {"GrainNewAdjustmentLayer"}, {"AIStructureEffect", "GrainNewAdjustmentLayer"}}});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto stack = c.tools.empty() ? std::make_shared<LuminarImageAdjustmentStack>() : luminarStack(c.tools);
    // Needed for the bare stack, which has no size yet; for a stack made by luminarStack it
    // repeats the size already set.
    stack->originalImageSize_ = {6000, 4000};
    if (c.crop) stack->cropAdjustment_ = aCrop();
    if (c.develop) {
      auto develop = std::make_unique<PhotoDevelopmentAdjustment>(CatalogType::luminarAI());
      develop->color.isEnabled = true;
      develop->color.saturation = 20;
      stack->developAdjustment_ = std::move(develop);
    }
    const auto states = LuminarAILayerStateFactory::writableStates("/Photos/IMG_1.jpg", *versionOf(stack));
    std::vector<std::string> names;
    for (const auto& state : states) names.push_back(state.stateName());
    EXPECT_EQ(names, c.states);
    for (std::size_t i = 0; i < states.size(); ++i) {
      SCOPED_TRACE(names[i]);
      const auto& state = states[i];
      EXPECT_EQ(state.isOriginal(), i == 0);
      EXPECT_EQ(state.isCurrent(), i + 1 == states.size());
      EXPECT_EQ(state.fileName().size(), 36u);
      // The tools' states start at index 3 because the one case that has tools also has a crop:
      // Original is 0, Crop: Apply 1, Tremoline Import 2, Film Grain 3 and Structure AI 4. The
      // other cases end before that index, so their states are all expected without data.
      const bool perTool = i >= 3;
      EXPECT_EQ(state.stateData(), perTool ? std::optional<std::string>("by Tremoline") : std::nullopt);
      // The original is the unedited image, the crop state the geometry alone.
      EXPECT_EQ(state.cropInfoText().has_value(), c.crop && i > 0);
      // The develop layer comes first in every state, the original included. It is checked once
      // here and then taken off, so the table names just the layers that follow it.
      auto layers = identifiers(subLayers(state.state));
      ASSERT_FALSE(layers.empty());
      EXPECT_EQ(layers.front(), "DevelopAdjustmentLayer");
      layers.erase(layers.begin());
      EXPECT_EQ(layers, c.layers[i]);
      // Each state reads back as a Luminar AI state.
      EXPECT_NO_THROW(Luminar4State::decodeAI(state.stateText(), "state"));
    }
  }
}

TEST(LuminarAIStates, TheDevelopLayerHoldsItsFixedTree) {
  for (const bool raw : {false, true}) {
    SCOPED_TRACE(raw ? "raw" : "not raw");
    LuminarImageAdjustmentStack stack;
    // The size and the rotation together give the canvas expected below: turned by 270 degrees the
    // sides change places, and the halves round up, so 4031.5 by 3023.5 becomes {3024, 4032}.
    stack.originalImageSize_ = {4031.5, 3023.5};
    stack.originalImageRotation_ = 270;
    stack.originalImageIsRaw_ = raw;
    const auto state = LuminarAILayerStateFactory::state("STATE", "/Volumes/Photos/東京/IMG_1.CR3", stack, {});
    EXPECT_EQ(state.creationInfo, (LuminarStateCreationInfo{"Unknown", "Mac", "1.5.2"}));
    ASSERT_EQ(state.layers->size(), 1u);
    const auto& main = state.layers->front();
    // The root layer is named after the last part of the path, while its texture path keeps the
    // whole of it, characters outside ASCII included.
    EXPECT_EQ(main.name, "IMG_1.CR3");
    EXPECT_EQ(main.texturePath, "/Volumes/Photos/東京/IMG_1.CR3");
    EXPECT_EQ(main.preferredCanvasSize, "{3024, 4032}");
    const auto& develop = main.subLayersStates->front();
    // Without develop settings the layer is hidden; its tree is whole all the same.
    EXPECT_TRUE(develop.hidden);
    ASSERT_EQ(identifiers(*develop.subLayersStates),
              (std::vector<std::string>{"LensCorrectionAdjustmentSubLayer", "DevelopAdjustmentSubLayer"}));
    const auto& optics = develop.subLayersStates->at(0);
    const auto& light = develop.subLayersStates->at(1);
    EXPECT_EQ(optics.name, "Optics");
    EXPECT_EQ(optics.isEffectsLayerState, true);
    ASSERT_EQ(optics.effectsArray->size(), 1u);
    const auto& lens = optics.effectsArray->front();
    EXPECT_EQ(lens.Identifier, "MIPLLensCorrectionEffect");
    EXPECT_EQ(lens.Parameters.size(), 24u);
    // Three records of the lens effect stand for the kinds it holds: one with a full presentation,
    // one with a gradient, and one with nothing but a type and a number. The name shown can differ
    // from the key, as it does here.
    const auto& automatic = lens.Parameters.at("AutoLensCorrectionOn");
    EXPECT_EQ(automatic.name, "Auto Distortion Corrections");
    EXPECT_EQ(automatic.viewControllerType, "MPALCParameterViewController");
    EXPECT_EQ(automatic.hidden, false);
    EXPECT_EQ(automatic.discreteValuesMultiplier, 100);
    EXPECT_EQ(automatic.defaultValueRAW, 0);
    EXPECT_EQ(lens.Parameters.at("ChromaticAberrationB").gradient,
              (LuminarGradient{std::nullopt, {"#003FFF", "#FFD900"}}));
    // Comparing the whole record also shows that no presentation field is set, which a check of
    // the value alone would miss.
    EXPECT_EQ(lens.Parameters.at("Abdomen"), (LuminarEffectParameter{.optionalDataType = 0, .value = 0.0}));
    EXPECT_EQ(light.name, "Light");
    // The stack's raw flag picks the effect. The path ends in .CR3 in both runs, so the extension
    // does not decide it.
    EXPECT_EQ(light.effectsArray->front().Identifier,
              raw ? "MIPLRawDevelopCommonEffectID" : "MIPLDevelopCommonEffectID");
    EXPECT_EQ(identifiers(*light.subLayersStates),
              (std::vector<std::string>{"BlacksWhitesEffectSubLayer", "ClarityLayerSubLayer", "CurveLayer"}));
    EXPECT_EQ(light.subLayersStates->at(0).name, "RAW Develop");
    EXPECT_EQ(light.subLayersStates->at(1).name, "RAW Develop");
    // Every layer is a global Luminar AI layer of the stack's canvas.
    const std::function<void(const LuminarLayerState&)> check = [&](const LuminarLayerState& layer) {
      EXPECT_EQ(layer.localAdjustment, false) << layer.name;
      EXPECT_EQ(layer.plainIndex, 0) << layer.name;
      EXPECT_TRUE(layer.isEffectsLayerState.has_value()) << layer.name;
      EXPECT_EQ(layer.preferredCanvasSize, "{3024, 4032}") << layer.name;
      EXPECT_EQ(layer.historyBrushCount, 0u) << layer.name;
      if (layer.subLayersStates)
        for (const auto& child : *layer.subLayersStates) check(child);
    };
    // Starts at the root, so the rules hold for the image's own layer as well as for those below
    // it.
    check(main);
    // The text holds every field: it decodes into the same layers.
    const auto decoded = Luminar4State::decodeAI(luminarAIStateText(state), "state");
    EXPECT_EQ(decoded.layers, state.layers);
    EXPECT_EQ(decoded.creationInfo, state.creationInfo);
  }
}

// Every tool's layer as Luminar AI names it, with all its effects in order, off without its values.
TEST(LuminarAIStates, TheNativeLayersOfEveryTool) {
  // A tool's enum value, stored layer identifier, shown name and effects cannot be worked out from
  // one another: MateLookAdjustmentLayer is stored as FadeEffect and shown as "Matte Look", and
  // StructureAiAdjustmentLayer is stored under a name that looks like an effect's. A new tool
  // therefore needs a row of its own.
  const struct {
    L identifier;
    const char* layerIdentifier;
    const char* name;
    std::vector<std::string> effects;
  } rows[] = {
      {L::EnhanceAiAdjustmentLayer,
       "AIEnhanceAdjustmentLayer",
       "Enhance AI",
       {"MIPLDynamicContrastEffect", "MIPLSkyEnhancerEffect"}},
      {L::StructureAiAdjustmentLayer, "AIStructureEffect", "Structure AI", {"MIPLAIStructureEffect"}},
      {L::SkyReplacementAiAdjustmentLayer, "SkyReplacementAdjustmentLayer", "Sky AI", {"MIPLSkyReplacementEffect"}},
      {L::FaceAiAdjustmentLayer, "FaceEnhancerEffect", "Face AI", {"MIPLFaceEnhancerEffect"}},
      {L::SkinAiAdjustmentLayer,
       "SkinSoftenerNNEffect",
       "AI Skin Enhancer",
       {"MIPLSkinDefectsEffect", "MIPLSkinSoftenerNNEffect"}},
      {L::SunLightRaysAdjustmentLayer, "SunLightRaysAdjustmentLayer", "Sunrays", {"MIPLSunLightRaysEffect"}},
      {L::GlowEffectAdjustmentLayer, "GlowOrtonAdjustmentLayer", "Glow", {"MIPLOrtonGlowEffect"}},
      {L::MateLookAdjustmentLayer, "FadeEffect", "Matte Look", {"MIPLFadeEffect"}},
      {L::MysticalEffectAdjustmentLayer, "ImageRadianceAdjustmentLayer", "Mystical", {"MIPLDepthEffect"}},
      {L::DramaticEffectAdjustmentLayer, "ComplexBleachAdjustmentLayer", "Dramatic", {"MIPLComplexBleachEffect"}},
      {L::FilmGrainAdjustmentLayer, "GrainNewAdjustmentLayer", "Film Grain", {"MIPLGrainNewEffect"}},
      {L::LandscapeEnhancerAdjustmentLayer,
       "LandscapeEnhancerAdjustmentLayer",
       "Landscape Enhancer",
       {"MIPLDehazeEffect", "MIPLWarmSkylight_v1_Effect", "MIPLFoliageEnhanceEffect"}},
      {L::DenoiseLaplacianEffect, "DenoiseLaplacianEffect", "Denoise", {"MIPLDenoiseLaplacianEffect"}},
      {L::DetailsEnhancerAdjustmentLayer,
       "DetailsEnhancerAdjustmentLayer",
       "Details Enhancer",
       {"MIPLDetailsEffect", "MIPLSharpenEffect"}},
      {L::HighKeyAdjustmentLayer, "HighKeyAdjustmentLayer", "High Key", {"MIPLHighKeyEffect"}},
      {L::AdvancedContrastAdjustmentLayer, "ProContrastAdjustmentLayer", "Supercontrast", {"MIPLSmartContrastEffect"}},
      {L::AugmentedSkyAiAdjustmentLayer, "AugmentedSkyEffect", "Augmented Sky AI", {"MIPLAugmentedSkyEffect"}},
  };
  // The stack has no tools, so every row gets the layer the writer makes from its own defaults.
  // nativeLayer still returns one, switched off, rather than an empty result.
  const auto stack = luminarStack({});
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const auto layer = LuminarAILayerStateFactory::nativeLayer(row.identifier, *stack);
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->layerIdentifier, row.layerIdentifier);
    EXPECT_EQ(layer->name, row.name);
    EXPECT_FALSE(layer->enabled);
    EXPECT_EQ(layer->isEffectsLayerState, row.identifier == L::AugmentedSkyAiAdjustmentLayer);
    EXPECT_EQ(layer->blendModeIdentifier, "Normal");
    EXPECT_EQ(layer->textureScaleMode, 0);
    EXPECT_FALSE(layer->subLayersStates);
    ASSERT_TRUE(layer->effectsArray);
    std::vector<std::string> effects;
    for (const auto& effect : *layer->effectsArray) effects.push_back(effect.Identifier);
    // The lists are compared in order, so effects that are all present but swapped fail too.
    EXPECT_EQ(effects, row.effects);
  }
}

TEST(LuminarAIStates, EachToolGetsItsOwnLayer) {
  // Seven tools, most with just a few of their values, so the checks below can tell a stored value
  // from one the writer fills in. The `false` after the effects of the grain and landscape tools
  // stores them switched off.
  const auto stack = luminarStack({
      luminarToolLayer("GlowOrtonAdjustmentLayer",
                       {{"MIPLOrtonGlowEffect",
                         {{"Amount", luminarValue(37.5)}, {"Contrast", luminarValue(0)}, {"Type", luminarValue(1)}}}}),
      luminarToolLayer("GrainNewAdjustmentLayer", {{"MIPLGrainNewEffect", {{"Amount", luminarValue(40)}}}}, false),
      luminarToolLayer("LandscapeEnhancerAdjustmentLayer", {{"MIPLDehazeEffect", {{"Amount", luminarValue(12)}}}},
                       false),
      luminarToolLayer("SkinSoftenerNNEffect",
                       {{"MIPLSkinDefectsEffect", {{"RemoveDefects", luminarValue(10)}}},
                        {"MIPLSkinSoftenerNNEffect", {{"Amount", luminarValue(55)}, {"Boost", luminarValue(50)}}}}),
      luminarToolLayer("SunLightRaysAdjustmentLayer",
                       {{"MIPLSunLightRaysEffect", {{"Rays Opacity", luminarValue(70)}}}}),
      luminarToolLayer("AIStructureEffect", {{"MIPLAIStructureEffect", {{"Boost", luminarValue(15)}}}}),
      luminarToolLayer(
          "AugmentedSkyEffect",
          {{"MIPLAugmentedSkyEffect",
            {{"Texture",
              PlistDict{{"OptionalDataType", 6},
                        {"OptionalData", PlistDict{{"MPParameterOptionalDataOrigFileNameKey", "bird.png"},
                                                   {"MPParameterOptionalDataPathKey", "/Users/anna/bird.png"}}}}},
             {"FlipH", luminarValue(10)}}}}),
  });

  // Luminar AI's glow lives in the glow-Orton layer, its values as stored, a stored 0 kept.
  const auto glow = LuminarAILayerStateFactory::nativeLayer(L::GlowEffectAdjustmentLayer, *stack);
  ASSERT_TRUE(glow);
  EXPECT_EQ(glow->layerIdentifier, "GlowOrtonAdjustmentLayer");
  EXPECT_EQ(glow->name, "Glow");
  EXPECT_TRUE(glow->enabled);
  ASSERT_EQ(glow->effectsArray->size(), 1u);
  // Three values were stored and six records are written: the writer completes the effect.
  // Softness is one of those filled in, with 15 and data type 0, whereas Contrast keeps its stored
  // 0 and does not fall back to a default.
  EXPECT_EQ(glow->effectsArray->front().Parameters.size(), 6u);
  EXPECT_EQ(parameter(*glow, "MIPLOrtonGlowEffect", "Amount").value, 37.5);
  EXPECT_EQ(parameter(*glow, "MIPLOrtonGlowEffect", "Contrast").value, 0);
  EXPECT_EQ(parameter(*glow, "MIPLOrtonGlowEffect", "Softness").value, 15);
  EXPECT_EQ(parameter(*glow, "MIPLOrtonGlowEffect", "Softness").optionalDataType, 0);
  // These identifiers give no layer here. The glow is already written for
  // GlowEffectAdjustmentLayer, though its stored name is GlowOrtonAdjustmentLayer, so the Orton
  // identifiers must not yield it a second time. The develop sub-layer and the curve belong to the
  // develop layer's tree and are not tools.
  for (const auto none : {L::OrtonEffectAdjustmentLayer, L::GlowOrtonEffectAdjustmentLayer, L::VignetteAdjustmentLayer,
                          L::DevelopAdjustmentSubLayer, L::CurveLayer})
    EXPECT_FALSE(LuminarAILayerStateFactory::nativeLayer(none, *stack)) << rawValue(none);

  // A switched-off tool is written switched off, with all its effects and their presentation.
  const auto grain = LuminarAILayerStateFactory::nativeLayer(L::FilmGrainAdjustmentLayer, *stack);
  ASSERT_TRUE(grain);
  EXPECT_FALSE(grain->enabled);
  EXPECT_EQ(grain->isEffectsLayerState, false);
  // Roughness was not stored, only Amount was. It comes with a default of 30 and with the
  // condition that refers to Amount, so a switched-off tool still has complete records.
  const auto& roughness = parameter(*grain, "MIPLGrainNewEffect", "Roughness");
  EXPECT_EQ(roughness.value, 30);
  EXPECT_EQ(roughness.skipUpdateLowResOnChange, true);
  EXPECT_EQ(roughness.hiddenCondition, "Amount.value = 0");
  EXPECT_EQ(parameter(*grain, "MIPLGrainNewEffect", "Size").value, 20);  // the state's silence reads as 20
  // The landscape tool too stays off as the user left it.
  const auto landscape = LuminarAILayerStateFactory::nativeLayer(L::LandscapeEnhancerAdjustmentLayer, *stack);
  ASSERT_TRUE(landscape);
  EXPECT_FALSE(landscape->enabled);
  EXPECT_EQ(landscape->name, "Landscape Enhancer");
  EXPECT_EQ(parameter(*landscape, "MIPLDehazeEffect", "Amount").value, 12);
  // Some records are written without a value: Mode has a type but no number, and FocusArea below
  // is an empty record whose key must be there all the same.
  const auto& mode = parameter(*landscape, "MIPLDehazeEffect", "Mode");
  EXPECT_EQ(mode.type, "Combobox");
  EXPECT_FALSE(mode.value);
  EXPECT_EQ(parameter(*landscape, "MIPLWarmSkylight_v1_Effect", "FocusArea"), LuminarEffectParameter{});

  // Skin: the switch as 10, fixed values where the state is silent, a stored value kept.
  const auto skin = LuminarAILayerStateFactory::nativeLayer(L::SkinAiAdjustmentLayer, *stack);
  ASSERT_TRUE(skin);
  EXPECT_EQ(skin->name, "AI Skin Enhancer");
  EXPECT_EQ(parameter(*skin, "MIPLSkinDefectsEffect", "RemoveDefects").value, 10);
  EXPECT_EQ(parameter(*skin, "MIPLSkinSoftenerNNEffect", "Amount").value, 55);
  EXPECT_EQ(parameter(*skin, "MIPLSkinSoftenerNNEffect", "Boost").value, 50);
  // 28 is a fixed value filled in, as the state stored only Amount and Boost for this effect.
  // DarkCircles, checked next, is filled in as well, but with a hidden flag and a name and no
  // value.
  EXPECT_EQ(parameter(*skin, "MIPLSkinSoftenerNNEffect", "Noise").value, 28);
  const auto& circles = parameter(*skin, "MIPLSkinSoftenerNNEffect", "DarkCircles");
  EXPECT_EQ(circles, (LuminarEffectParameter{.hidden = true, .name = "Dark Circles"}));
  EXPECT_EQ(parameter(*skin, "MIPLSkinSoftenerNNEffect", "Model").discreteValues,
            (std::vector<std::string>{"strong (2.0)", "light (2.1)"}));
  // The counts do not depend on what was stored: one stored value gives six records in the first
  // effect, two give sixteen in the second.
  EXPECT_EQ(skin->effectsArray->at(0).Parameters.size(), 6u);
  EXPECT_EQ(skin->effectsArray->at(1).Parameters.size(), 16u);

  // Sunrays writes none of the keys it only reads.
  const auto rays = LuminarAILayerStateFactory::nativeLayer(L::SunLightRaysAdjustmentLayer, *stack);
  ASSERT_TRUE(rays);
  EXPECT_EQ(rays->effectsArray->front().Parameters.size(), 13u);
  EXPECT_FALSE(rays->effectsArray->front().Parameters.count("Model"));
  EXPECT_EQ(parameter(*rays, "MIPLSunLightRaysEffect", "Rays Opacity").value, 70);
  EXPECT_EQ(parameter(*rays, "MIPLSunLightRaysEffect", "Look").hiddenCondition, "SELF.'Rays Opacity.value' = 0");

  const auto structure = LuminarAILayerStateFactory::nativeLayer(L::StructureAiAdjustmentLayer, *stack);
  ASSERT_TRUE(structure);
  // The stored Boost of 15 is kept. The Saturation record next to it has a name and its choices
  // but no value, and since the record is compared whole, a value added to it would fail.
  EXPECT_EQ(parameter(*structure, "MIPLAIStructureEffect", "Boost").value, 15);
  EXPECT_EQ(parameter(*structure, "MIPLAIStructureEffect", "Saturation"),
            (LuminarEffectParameter{.name = "Saturation Policy",
                                    .discreteValues = std::vector<std::string>{"(Post)Increase", "Preserve"}}));

  // Only the augmented sky is an effects layer.
  const auto sky = LuminarAILayerStateFactory::nativeLayer(L::AugmentedSkyAiAdjustmentLayer, *stack);
  ASSERT_TRUE(sky);
  EXPECT_EQ(sky->isEffectsLayerState, true);
  // The flip is kept as the stored 10, while UseCorners, which the state did not hold, is filled
  // in as 100.
  EXPECT_EQ(parameter(*sky, "MIPLAugmentedSkyEffect", "FlipH").value, 10);
  EXPECT_EQ(parameter(*sky, "MIPLAugmentedSkyEffect", "UseCorners").value, 100);
  // nativeLayer leaves the texture at the source's path. The path changes to the copy only when
  // the whole state is built with a placement, as below.
  EXPECT_EQ(parameter(*sky, "MIPLAugmentedSkyEffect", "Texture")
                .optionalDataAsStringDictionary->at("MPParameterOptionalDataPathKey"),
            "/Users/anna/bird.png");

  // The whole state reads back with each tool's values, the sky naming its texture's copy.
  const LuminarResourcePlacement placement{"/Catalog/History/resources", {}};
  // Building the state lists the files to be copied and copies nothing: neither the folder nor the
  // picture has to exist for this test. An entry pairs the copy's file name with the path of the
  // source file.
  std::vector<LuminarResourceToCopy> files;
  const auto state =
      LuminarAILayerStateFactory::state("S", "/Photos/IMG_1.jpg", *stack, std::nullopt, &placement, &files);
  // The copy's name is a prefix for this kind of sky followed by the source's file name, here
  // bird.png. The same name appears in the list of files and in the state's texture path, and the
  // two must agree for the texture to be found.
  const std::string copy = "/Catalog/History/resources/MIPLResource_%-%SkySFX%-%Screen%-%bird.png";
  EXPECT_EQ(
      files,
      (std::vector<LuminarResourceToCopy>{{"MIPLResource_%-%SkySFX%-%Screen%-%bird.png", "/Users/anna/bird.png"}}));
  // The state is turned into text and decoded again before it is read, so a value the text leaves
  // out would be lost here, even if it was right in memory.
  const LuminarAIStateProxy proxy(Luminar4State::decodeAI(luminarAIStateText(state), "state"));
  LuminarImageAdjustmentStack back;
  applyNativeAdjustments(back, &proxy);
  for (const auto& [identifier, value] : *stack->nativeAdjustments) {
    SCOPED_TRACE(std::string(rawValue(identifier)));
    ASSERT_TRUE(back.nativeAdjustments->count(identifier));
    const auto& read = *back.nativeAdjustments->at(identifier);
    EXPECT_EQ(read.isEnabled(), value->isEnabled());
    // The sky is compared apart from the rest because its texture path has changed on purpose,
    // from the user's file to the copy. The texture's name must still be the source's.
    if (identifier == L::AugmentedSkyAiAdjustmentLayer) {
      EXPECT_EQ(read.text("texturePath"), copy);
      EXPECT_EQ(read.text("textureName"), value->text("textureName"));
      continue;
    }
    EXPECT_EQ(read.description(), value->description());
  }

  // Without a place for its texture the sky is no layer of the state: Luminar would show it missing.
  const auto bare = LuminarAILayerStateFactory::state("S", "/Photos/IMG_1.jpg", *stack, std::nullopt);
  // The tools lie directly below the root layer, so counting there is enough to see that the sky
  // was left out.
  const auto layers = identifiers(subLayers(bare));
  EXPECT_EQ(std::count(layers.begin(), layers.end(), "AugmentedSkyEffect"), 0);
}

// Neo keeps only a name, a value and a curve per record: Luminar AI gets its own presentation around
// the user's values, which read back unchanged.
TEST(LuminarAIStates, ANeoToolGetsLuminarAIsRecordsAroundItsValues) {
  // Neo's values are given as text, such as "60", and are expected back as numbers. The develop
  // tool stands beside two Luminar-only tools, so the reader has to tell them apart.
  tests::LuminarNeoToolSpec develop;
  develop.name = "DefaultEffects";
  develop.effects["MIPLDevelopCommonEffectID"] = {{"Temperature", "12"}};
  tests::LuminarNeoToolSpec grain;
  grain.name = "GrainNewAdjustmentLayer";
  grain.effects["MIPLGrainNewEffect"] = {{"Amount", "60"}, {"Roughness", "45"}};
  tests::LuminarNeoToolSpec skin;
  skin.name = "SkinSoftenerNNEffect";
  // DarkCircles gets a 7 although Luminar AI's record for it holds no value. The checks below
  // expect the 7 to be dropped and the record to keep Luminar AI's own form.
  skin.effects["MIPLSkinSoftenerNNEffect"] = {{"Amount", "35"}, {"DarkCircles", "7"}};
  tests::LuminarNeoStateSpec recipe;
  recipe.tools = {develop, grain, skin};
  const LuminarNeoStateProxy neo(LuminarNeoState::decode(tests::luminarNeoStateJson(recipe).dump(), "ABC.json"),
                                 EXIF::EXIFOrientation::TopLeft, false);
  LuminarImageAdjustmentStack stack;
  stack.originalImageSize_ = {6000, 4000};
  applyNativeAdjustments(stack, &neo);
  // Stops the test if the reader found no grain tool. Without this, the layer checked below could
  // be one made from defaults.
  ASSERT_TRUE(stack.nativeAdjustments && stack.nativeAdjustments->count(L::FilmGrainAdjustmentLayer));

  const auto layer = LuminarAILayerStateFactory::nativeLayer(L::FilmGrainAdjustmentLayer, stack);
  ASSERT_TRUE(layer);
  const auto& amount = parameter(*layer, "MIPLGrainNewEffect", "Amount");
  EXPECT_EQ(amount.value, 60);
  // The 60 is the user's; the data type and the update flag are part of Luminar AI's own record,
  // as is the condition on Roughness below.
  EXPECT_EQ(amount.optionalDataType, 0);
  EXPECT_EQ(amount.skipUpdateLowResOnChange, true);
  const auto& roughness = parameter(*layer, "MIPLGrainNewEffect", "Roughness");
  EXPECT_EQ(roughness.value, 45);
  EXPECT_EQ(roughness.hiddenCondition, "Amount.value = 0");
  // What Neo left out comes from the fields, as for any other catalog.
  EXPECT_EQ(parameter(*layer, "MIPLGrainNewEffect", "Size").value, 20);

  // A record Luminar AI writes without a value stays so; its name is Luminar AI's.
  const auto skinLayer = LuminarAILayerStateFactory::nativeLayer(L::SkinAiAdjustmentLayer, stack);
  ASSERT_TRUE(skinLayer);
  EXPECT_EQ(parameter(*skinLayer, "MIPLSkinSoftenerNNEffect", "Amount").value, 35);
  EXPECT_EQ(parameter(*skinLayer, "MIPLSkinSoftenerNNEffect", "DarkCircles"),
            (LuminarEffectParameter{.hidden = true, .name = "Dark Circles"}));

  const auto state = LuminarAILayerStateFactory::state("S", "/Photos/IMG_1.jpg", stack, std::nullopt);
  const LuminarAIStateProxy proxy(Luminar4State::decodeAI(luminarAIStateText(state), "state"));
  LuminarImageAdjustmentStack back;
  applyNativeAdjustments(back, &proxy);
  for (const auto identifier : {L::FilmGrainAdjustmentLayer, L::SkinAiAdjustmentLayer}) {
    SCOPED_TRACE(std::string(rawValue(identifier)));
    ASSERT_TRUE(back.nativeAdjustments && back.nativeAdjustments->count(identifier));
    // The descriptions agree even for the skin tool, whose DarkCircles value was dropped, so that
    // loss does not change the settings the reader keeps.
    EXPECT_EQ(back.nativeAdjustments->at(identifier)->description(),
              stack.nativeAdjustments->at(identifier)->description());
  }
}

// A dehaze can reach the writer in two ways: as a develop setting, or inside a landscape tool the
// source already has. The cases count the landscape layers written and read the amount back, where
// an empty readBack means that no dehaze is found.
TEST(LuminarAIStates, ADehazeGoesIntoOneLandscapeLayer) {
  struct Case {
    const char* name;
    bool luminar;
    std::optional<double> dehaze, clarity;
    std::size_t landscapes;
    std::optional<double> readBack;
  } cases[] = {
      {"another catalog's dehaze", false, 35, std::nullopt, 1, 35},
      // Clarity lives in the develop layer: an empty landscape layer would read back as a tool.
      {"a clarity alone", false, std::nullopt, 25, 0, std::nullopt},
      // The source's own landscape tool carries the dehaze: a second layer would apply it twice.
      {"a Luminar landscape tool", true, 12, std::nullopt, 1, 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PhotoDevelopmentAdjustment develop(CatalogType::luminarAI());
    develop.effects.isEnabled = true;
    develop.effects.dehaze = c.dehaze;
    develop.effects.clarity = c.clarity;
    std::shared_ptr<ImageAdjustmentStack> stack;
    if (c.luminar) {
      // The tool and the develop settings both hold 12, as when the same dehaze is read into both.
      // The amount read back would be 12 either way, so it is the number of layers that shows the
      // dehaze was written once.
      auto luminar = luminarStack({luminarToolLayer("LandscapeEnhancerAdjustmentLayer",
                                                    {{"MIPLDehazeEffect", {{"Amount", luminarValue(12)}}}})});
      luminar->developAdjustment_ = std::make_unique<PhotoDevelopmentAdjustment>(develop);
      stack = luminar;
    } else {
      auto plain = std::make_shared<PlainStack>();
      // This stack holds its develop settings by value, while the Luminar stack above owns them
      // through a pointer and so needs a copy made on the heap.
      plain->_developAdjustment = develop;
      stack = plain;
    }
    const auto state = LuminarAILayerStateFactory::state("S", "/Photos/IMG_1.jpg", *stack, std::nullopt);
    const auto layers = identifiers(subLayers(state));
    EXPECT_EQ(std::count(layers.begin(), layers.end(), "LandscapeEnhancerAdjustmentLayer"), c.landscapes);
    const Luminar4StateProxy proxy(Luminar4State::decodeAI(luminarAIStateText(state), "state"));
    const auto amount = proxy.dehazeParameter();
    // A record that is missing and a record without a value both count as no dehaze, which is what
    // the clarity case expects.
    EXPECT_EQ(amount ? amount->value : std::nullopt, c.readBack);
    // Holds for the first case alone: the clarity case has no landscape layer to look at, and the
    // Luminar case has one made from the source's tool.
    if (!c.luminar && c.landscapes) {
      // Luminar's own default layer, enabled for the dehaze, its foliage hue grouped apart.
      const auto& landscape = *std::find_if(subLayers(state).begin(), subLayers(state).end(), [](const auto& l) {
        return l.layerIdentifier == "LandscapeEnhancerAdjustmentLayer";
      });
      EXPECT_TRUE(landscape.enabled);
      // Index 2 is the foliage effect, the last of the landscape layer's three after dehaze and
      // warm skylight. Its Shift record is the one grouped apart.
      EXPECT_EQ(landscape.effectsArray->at(2).AdvancedGroups, (std::vector<LuminarEffectParameterGroup>{{{"Shift"}}}));
      EXPECT_EQ(parameter(landscape, "MIPLFoliageEnhanceEffect", "Shift").name, "Foliage Hue");
      EXPECT_EQ(parameter(landscape, "MIPLWarmSkylight_v1_Effect", "Color correction").gradient->colors.size(), 6u);
    }
  }
}

}  // namespace
}  // namespace tremoline::kit

namespace tremoline::kit {
namespace {

// A light or colour tool switched off in the source (Apple Photos keeps its values) shows nothing
// there: Luminar AI gets none of its values, where a tool switched on brings them all.
TEST(LuminarAIStates, ALightOrColourToolSwitchedOffBringsNoValues) {
  // The two runs differ in the switches alone; the values stay set when the tools are off. The
  // second run thus shows that the writer looks at the switch and not at whether a value is there.
  for (const bool enabled : {true, false}) {
    SCOPED_TRACE(enabled ? "switched on" : "switched off");
    PlainStack stack;
    PhotoDevelopmentAdjustment develop(CatalogType::newApplePhotos());
    develop.light.isEnabled = enabled;
    // The settings are spread over several places of the written state: whites go to a sub-layer
    // of the light layer and saturation to the extended colour layer. A writer that checked the
    // switch in just one of them would fail on another.
    develop.light.exposure = 1.25, develop.light.highlights = -30, develop.light.whites = 10;
    develop.color.isEnabled = enabled;
    develop.color.saturation = 30;
    stack._developAdjustment = develop;
    const auto state = LuminarAILayerStateFactory::state("S", "/Photos/IMG_1.jpg", stack, std::nullopt);
    const LuminarAIStateProxy proxy(Luminar4State::decodeAI(luminarAIStateText(state), "state"));
    // Reads into fresh settings of Luminar AI's own type, so nothing from the Apple Photos
    // settings above can show through.
    PhotoDevelopmentAdjustment read(CatalogType::luminarAI());
    updateFromLuminarState(read, &proxy);
    // Gives the number expected in the current run: 1.25 stays 1.25 when switched on and becomes 0
    // when switched off. As the checks use value_or(0), a setting left out and a setting written
    // as 0 both pass for a tool that is off.
    const auto shown = [&](double value) { return enabled ? value : 0.0; };
    EXPECT_NEAR(read.light.exposure.value_or(0), shown(1.25), 1e-9);
    EXPECT_NEAR(read.light.highlights.value_or(0), shown(-30), 1e-9);
    EXPECT_NEAR(read.light.whites.value_or(0), shown(10), 1e-9);
    EXPECT_NEAR(read.color.saturation.value_or(0), shown(30), 1e-9);
  }
}

}  // namespace
}  // namespace tremoline::kit
