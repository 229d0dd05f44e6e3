// Luminar AI state files: the Luminar 4 document with two keys more in every layer, read into the
// neutral develop settings with the AI tools counted as Luminar-only layers.

#include <gtest/gtest.h>

#include <fstream>

#include "kit/luminar/luminar4_state.h"
#include "kit/luminar/luminar4_writable_state.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

// Builds a small Luminar AI document in memory, writes it as text to a temporary .state file and
// reads it back through the state proxies. The two small helpers make layers and effects, aiState
// nests them under one root layer, and both tests start from that tree. The first follows the
// values from the file through LuminarAIStateProxy into a PhotoDevelopmentAdjustment. The second
// removes the two AI keys from the tree and expects the AI proxy to turn the file down while the
// Luminar 4 proxy takes it.
LuminarLayerState aiLayer(std::string name, std::optional<std::string> identifier, std::int64_t index) {
  LuminarLayerState layer;
  layer.amount = 1;
  layer.blendModeIdentifier = "Normal";
  layer.effectsAmount = 1;
  layer.historyBrushCount = 0;
  // Built before the name is moved into the layer below; after the move it would be made from a
  // moved-from string.
  layer.identifier = "ID-" + name;
  layer.layerIdentifier = std::move(identifier);
  layer.maskEnabled = true;
  layer.name = std::move(name);
  layer.localAdjustment = false;
  layer.plainIndex = index;
  return layer;
}

// Turns plain numbers into parameter records of data type 0. The preset stays an empty string
// unless one is given, as the develop effect does with the preset its white balance is read from.
LuminarEffect effect(std::string identifier, std::map<std::string, double> values, std::string preset = {}) {
  LuminarEffect e;
  e.Identifier = std::move(identifier);
  e.SelectedPresetId = std::move(preset);
  for (const auto& [key, value] : values) {
    LuminarEffectParameter p;
    p.optionalDataType = 0;
    p.value = value;
    e.Parameters[key] = p;
  }
  return e;
}

// A raw image with develop settings, saturation, and the AI sky tool.
Luminar4State aiState() {
  // The tree is built from the leaves up, because a parent takes copies of its children. A change
  // made to blacksWhites after light has taken it, or to light after develop has, would not reach
  // the document.
  auto light = aiLayer("Light", "DevelopAdjustmentSubLayer", 3);
  light.effectsArray = std::vector<LuminarEffect>{
      effect("MIPLRawDevelopCommonEffectID", {{"Exposure", 0.75}, {"Contrast", 10}, {"Temperature", 5200}, {"Tint", 4}},
             "Daylight")};
  auto blacksWhites = aiLayer("RAW Develop", "BlacksWhitesEffectSubLayer", 4);
  blacksWhites.effectsArray =
      std::vector<LuminarEffect>{effect("MIPLBlackWhiteEffect", {{"Blacks", -7}, {"Whites", 9}})};
  light.subLayersStates = std::vector<LuminarLayerState>{blacksWhites};
  auto develop = aiLayer("Develop Layer", "DevelopAdjustmentLayer", 1);
  develop.subLayersStates =
      std::vector<LuminarLayerState>{aiLayer("Lens & Geometry", "LensCorrectionAdjustmentSubLayer", 2), light};
  auto color = aiLayer("Color", "ExtendedColorAdjustmentLayer", 5);
  color.effectsArray = std::vector<LuminarEffect>{effect("MIPLSaturationEffect", {{"Saturation", 22}}),
                                                  effect("MIPLVibranceEffect", {{"Vibrance", -5}})};
  // The sky layer carries no effects: its layer identifier alone makes it count as a Luminar-only
  // layer.
  auto sky = aiLayer("Sky AI", "SkyReplacementAdjustmentLayer", 6);
  auto main = aiLayer("IMG_1.CR3", std::nullopt, 0);
  main.subLayersStates = std::vector<LuminarLayerState>{develop, color, sky};
  Luminar4State state;
  state.activeLayerIndex = 0;
  state.creationInfo = LuminarStateCreationInfo{"1.5.5 (11071)", "Mac", "1.5.5"};
  // 6 is EXIF's right-top orientation, which the first test expects back as RightTop.
  state.kMPHistoryDictionaryOrientationKey = 6;
  state.layers = std::vector<LuminarLayerState>{main};
  return state;
}

TEST(LuminarAIState, AStateFileReadsIntoItsDevelopSettingsAndTools) {
  tests::TemporaryFolder folder;
  const auto file = folder.path() / "C0FFEE.state";
  // The stream is a temporary, so the text is flushed and the file closed at the end of this
  // statement, before the proxy opens it.
  std::ofstream(file) << luminarStateText(aiState());
  const auto proxy = LuminarAIStateProxy::fromFile(file.string());
  ASSERT_TRUE(proxy);
  EXPECT_EQ(proxy->appVersion(), LuminarAppVersion::luminarAI);
  // The id is the file's name without its extension: C0FFEE.state gives C0FFEE.
  EXPECT_EQ(proxy->stateId(), "C0FFEE");
  EXPECT_TRUE(proxy->originalImageIsRaw());
  EXPECT_EQ(proxy->orientation(), EXIF::EXIFOrientation::RightTop);
  EXPECT_EQ(proxy->whiteBalance(), WhiteBalance::daylight);
  EXPECT_EQ(proxy->luminarOnlyLayers(), std::vector<std::string>{"SkyReplacementAdjustmentLayer"});
  PhotoDevelopmentAdjustment develop(CatalogType::luminarAI());
  updateFromLuminarState(develop, proxy.get());
  // The values come from different depths of the tree: exposure from the Light layer, blacks from
  // the sub-layer below it, saturation from the Color layer. None of the expected numbers is 0, so
  // a value that was not read fails here.
  EXPECT_DOUBLE_EQ(develop.light.exposure.value_or(0), 0.75);
  EXPECT_DOUBLE_EQ(develop.light.contrast.value_or(0), 10);
  EXPECT_DOUBLE_EQ(develop.light.blacks.value_or(0), -7);
  EXPECT_DOUBLE_EQ(develop.light.whites.value_or(0), 9);
  EXPECT_DOUBLE_EQ(develop.color.saturation.value_or(0), 22);
  EXPECT_DOUBLE_EQ(develop.color.vibrance.value_or(0), -5);
  EXPECT_DOUBLE_EQ(develop.color.wb.temperature().value_or(0), 5200);
  EXPECT_DOUBLE_EQ(develop.color.wb.tint().value_or(0), 4);
}

TEST(LuminarAIState, ALuminar4DocumentIsNoAIState) {
  tests::TemporaryFolder folder;
  auto state = aiState();
  // Without the two AI keys in its layers the document is Luminar 4's.
  const std::function<void(LuminarLayerState&)> strip = [&](LuminarLayerState& layer) {
    layer.localAdjustment.reset();
    layer.plainIndex.reset();
    // The keys sit at every depth, so the sub-layers are stripped too.
    if (layer.subLayersStates)
      for (auto& child : *layer.subLayersStates) strip(child);
  };
  for (auto& layer : *state.layers) strip(layer);
  const auto file = folder.path() / "L4.state";
  std::ofstream(file) << luminarStateText(state);
  EXPECT_FALSE(LuminarAIStateProxy::fromFile(file.string()));
  EXPECT_TRUE(Luminar4StateProxy::fromFile(file.string()));
  // A missing file gives the same empty result as a document of the wrong kind; fromFile does not
  // throw for it.
  EXPECT_FALSE(LuminarAIStateProxy::fromFile((folder.path() / "missing.state").string()));
}

}  // namespace
}  // namespace tremoline::kit
