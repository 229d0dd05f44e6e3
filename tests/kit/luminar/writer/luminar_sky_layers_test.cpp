// The skies a Luminar writer rebuilds from a Luminar source: their effects as Luminar keeps them,
// the texture each names, and the layer that reads back as the same sky.

#include "kit/luminar/luminar_sky_layers.h"

#include <gtest/gtest.h>

#include <map>

#include "kit/luminar/luminar_ai_layer_state_factory.h"
#include "kit/luminar/luminar_definitions.h"
#include "kit/luminar/luminar_native_adjustments.h"
#include "kit/luminar/luminar_tools.h"
#include "kit/support/kesp_catalog_kit_module.h"
#include "platform/logging/logger.h"
#include "platform/plist/plist.h"
#include "support/kit/luminar/luminar_state_fixture.h"

namespace tremoline::kit {
namespace {

using L = LayerStateIdentifier;
using platform::PlistDict;
using platform::PlistValue;
using tests::luminarToolLayer;
using tests::luminarValue;

// Collects the error lines of the kit's shared logger while it is in scope. The callback is
// registered at the verbose level and does the filtering itself, so lines of other levels are
// dropped here.
struct ErrorLines {
  ErrorLines() : logger(KespCatalogKitModule::logger()) {
    logger->addCallbackDestination(platform::LogLevel::verbose,
                                   [this](platform::LogLevel level, const std::string& line) {
                                     if (level == platform::LogLevel::error) lines.push_back(line);
                                   });
  }
  // The callback holds a pointer to this object, so it has to go before lines does; a destructor's
  // body runs before the members are destroyed. The call clears the logger's whole list of
  // destinations, so two of these alive at once would silence each other.
  ~ErrorLines() { logger->removeAllDestinations(); }
  std::shared_ptr<platform::Logger> logger;
  std::vector<std::string> lines;
};

PlistValue texture(const std::string& name, const std::string& path) {
  return PlistDict{{"OptionalDataType", 6},
                   {"OptionalData", PlistDict{{"MPParameterOptionalDataOrigFileNameKey", name},
                                              {"MPParameterOptionalDataPathKey", path}}},
                   {"Value", 0.0}};
}

// The file name differs on purpose from the texture name "Sunset 12", so a copy named after the
// wrong one of the two shows up. These tests compare paths as text and create neither file.
constexpr const char* kSkyPath = "/Users/hana/Library/Skies/sky12.jpg";
constexpr const char* kObjectPath = "/Users/hana/Library/Objects/clouds.png";

// A state holding both skies, with settings away from Luminar's defaults.
tests::LuminarStateSpec skies(bool skyEnabled = true) {
  tests::LuminarStateSpec recipe;
  // FixClouds 80 and PreserveColor 10 differ from the 20 and 100 the writer puts there, so a value
  // copied from the source would be noticed. skyEnabled reaches the sky replacement alone; the
  // augmented sky keeps the default switch of luminarToolLayer.
  recipe.toolLayers = {
      luminarToolLayer("SkyReplacementAdjustmentLayer",
                       {{"MIPLSkyReplacementEffect",
                         {{"Texture", texture("Sunset 12", kSkyPath)},
                          {"Horizon", luminarValue(35)},
                          {"SkyFlip", luminarValue(1)},
                          {"FixClouds", luminarValue(80)},
                          {"PreserveColor", luminarValue(10)},
                          {"Relighting", luminarValue(-12.5)},
                          {"White", luminarValue(7)}}}},
                       skyEnabled),
      luminarToolLayer("AugmentedSkyEffect", {{"MIPLAugmentedSkyEffect",
                                               {{"Texture", texture("clouds.png", kObjectPath)},
                                                {"FlipH", luminarValue(10)},
                                                {"try", luminarValue(0.25)},
                                                {"Amount", luminarValue(60)}}}}),
  };
  return recipe;
}

// Sends the recipe through plist XML and the decoder, so the tests start from what a reader sees
// and not from the recipe itself. Both generations share one layout and one decode call here; what
// differs is the proxy class, which decides the generation the skies are read as.
std::unique_ptr<LuminarStateProxy> proxyOf(const tests::LuminarStateSpec& recipe, LuminarAppVersion generation) {
  const auto text = platform::Plist::toXml(tests::luminarStatePlist(recipe));
  if (generation == LuminarAppVersion::luminarAI)
    return std::make_unique<LuminarAIStateProxy>(Luminar4State::decode(text, "state"));
  return std::make_unique<Luminar4StateProxy>(Luminar4State::decode(text, "state"));
}

// Builds by hand the stack that the sky functions take. Callers often pass a proxy that dies at
// the end of the same statement, so the stack must own what it takes from it and keep no pointer
// into it.
std::shared_ptr<LuminarImageAdjustmentStack> stackOf(const LuminarStateProxy& proxy) {
  auto stack = std::make_shared<LuminarImageAdjustmentStack>();
  // The same size is passed as "{6000, 4000}" where the tests call luminarSkyLayerStates directly.
  stack->originalImageSize_ = {6000, 4000};
  stack->layerCount = proxy.layerCount();
  stack->nativeLayers = proxy.luminarOnlyLayers();
  // Derived from nativeLayers, so it has to follow the line that fills them.
  stack->hasNonSupportedAdjustments_ = !stack->nativeLayers.empty();
  applyNativeAdjustments(*stack, &proxy);
  return stack;
}

TEST(LuminarSkyLayers, TheSkyReplacementEffectFollowsLuminarsTable) {
  const auto proxy = proxyOf(skies(), LuminarAppVersion::luminar4);
  const auto stack = stackOf(*proxy);
  const auto effect = luminarSkyEffect(L::SkyReplacementAiAdjustmentLayer, stack.get());
  EXPECT_EQ(effect.Identifier, "MIPLSkyReplacementEffect");
  EXPECT_EQ(effect.SelectedPresetId, "");
  // The recipe sets seven parameters, yet the effect has the full table: what the source does not
  // state is filled in as well.
  ASSERT_EQ(effect.Parameters.size(), 30u);
  // at() throws on a missing key, so a parameter that was renamed or dropped fails the test
  // instead of passing as empty.
  const auto value = [&](const char* key) { return effect.Parameters.at(key).value; };
  EXPECT_EQ(value("Horizon"), 35);
  EXPECT_EQ(value("SkyFlip"), 1);
  EXPECT_EQ(value("Relighting"), -12.5);
  EXPECT_EQ(value("White"), 7);
  // Luminar's own constants, whatever the source held.
  EXPECT_EQ(value("FixClouds"), 20);
  // The recipe held 10 here and 80 for FixClouds, so neither result can have come from the source.
  EXPECT_EQ(value("PreserveColor"), 100);
  EXPECT_EQ(value("AlphaMattingEps"), 30);
  EXPECT_EQ(value("SmoothGamma"), 100);
  EXPECT_EQ(effect.Parameters.at("Horizon").optionalDataType, 0);
  EXPECT_FALSE(effect.Parameters.at("Horizon").name);
  // The landscape sliders carry no value, only what Luminar shows while no texture is chosen.
  const auto& contrast = effect.Parameters.at("Contrast");
  EXPECT_FALSE(contrast.value || contrast.optionalDataType);
  EXPECT_EQ(contrast.hidden, true);
  EXPECT_EQ(contrast.name, "Landscape Contrast");
  EXPECT_EQ(contrast.hiddenCondition, "Texture.hasChanges = false");
  EXPECT_EQ(effect.Parameters.at("Tint").name, "Sky Tint");
  EXPECT_EQ(effect.Parameters.at("ToneGradient").hidden, true);
  // Hidden without a condition, unlike Contrast above, whose hiding depends on the texture.
  EXPECT_FALSE(effect.Parameters.at("ToneGradient").hiddenCondition);

  // The texture: Luminar 4's name of its copy in the catalog, and the path our reader takes.
  const auto& t = effect.Parameters.at("Texture");
  EXPECT_EQ(t.optionalDataType, 6);
  EXPECT_EQ(t.value, 0);
  ASSERT_TRUE(t.optionalDataAsStringDictionary);
  // The whole map is compared, so an extra entry fails too. No path was handed to
  // luminarSkyEffect, which is why the path entry is still the one the source recorded.
  EXPECT_EQ(*t.optionalDataAsStringDictionary,
            (std::map<std::string, std::string>{
                {"MPParameterOptionalDataOrigFileNameKey", "Sunset 12"},
                {"MPCachedFileNameOptionalDataKey", "MIPLResource_%-%SkyTextures%-%sky12.jpg"},
                {"MPParameterOptionalDataPathKey", kSkyPath},
            }));
  // A sky read from Luminar AI names its copy by the whole path; a written path replaces the read one.
  const auto ai = stackOf(*proxyOf(skies(), LuminarAppVersion::luminarAI));
  // The third argument replaces the path entry and nothing else: the cached name checked below is
  // still the source's path.
  const auto aiTexture = luminarSkyEffect(L::SkyReplacementAiAdjustmentLayer, ai.get(), "/Out/History/resources/x.jpg")
                             .Parameters.at("Texture");
  EXPECT_EQ(aiTexture.optionalDataAsStringDictionary->at("MPCachedFileNameOptionalDataKey"), kSkyPath);
  EXPECT_EQ(aiTexture.optionalDataAsStringDictionary->at("MPParameterOptionalDataPathKey"),
            "/Out/History/resources/x.jpg");
}

TEST(LuminarSkyLayers, TheAugmentedSkyEffectFollowsLuminarsTable) {
  const auto stack = stackOf(*proxyOf(skies(), LuminarAppVersion::luminar4));
  const auto effect = luminarSkyEffect(L::AugmentedSkyAiAdjustmentLayer, stack.get());
  EXPECT_EQ(effect.Identifier, "MIPLAugmentedSkyEffect");
  ASSERT_EQ(effect.Parameters.size(), 38u);
  const auto& flip = effect.Parameters.at("FlipH");
  // The parameter is a checkbox, but its stored number goes back unchanged: 10 stays 10 and is not
  // reduced to 1.
  EXPECT_EQ(flip.value, 10);
  EXPECT_EQ(flip.name, "Flip Object");
  EXPECT_EQ(flip.type, "Checkbox");
  EXPECT_EQ(effect.Parameters.at("try").value, 0.25);
  EXPECT_EQ(effect.Parameters.at("Amount").value, 60);
  EXPECT_EQ(effect.Parameters.at("UseCorners").value, 100);
  EXPECT_EQ(effect.Parameters.at("TextureInfo").value, 0);
  EXPECT_EQ(effect.Parameters.at("ShowMask").value, 0);
  // A state's silence reads as Luminar's defaults, and they go back.
  EXPECT_EQ(effect.Parameters.at("AlphaContrast").value, 100);
  // An augmented sky's copy gets a longer prefix than a sky replacement's, with "Screen" as a
  // further part before the file name.
  EXPECT_EQ(effect.Parameters.at("Texture").optionalDataAsStringDictionary->at("MPCachedFileNameOptionalDataKey"),
            "MIPLResource_%-%SkySFX%-%Screen%-%clouds.png");
}

TEST(LuminarSkyLayers, WithoutItsAdjustmentASkyHasNoParametersAndIsLogged) {
  const auto others = stackOf(*proxyOf({}, LuminarAppVersion::luminar4));
  for (const auto sky : luminarSkyLayers()) {
    // Two ways of having no sky: no stack at all, and a stack read from a state without tool
    // layers. Both must give an effect that keeps its identifier but has no parameters.
    const std::vector<const LuminarImageAdjustmentStack*> stacks{nullptr, others.get()};
    for (const auto* stack : stacks) {
      // Created anew for each case, so the count of one line below belongs to this call alone.
      ErrorLines log;
      const auto effect = luminarSkyEffect(sky, stack);
      EXPECT_FALSE(effect.Identifier.empty());
      EXPECT_TRUE(effect.Parameters.empty());
      ASSERT_EQ(log.lines.size(), 1u);
      EXPECT_NE(log.lines[0].find("object from the stack. It should have been present"), std::string::npos);
    }
  }
  // An entry of another tool under a sky's layer is no sky.
  auto mixed = std::make_shared<LuminarImageAdjustmentStack>();
  const auto grain =
      proxyOf({.toolLayers = {luminarToolLayer("GrainNewAdjustmentLayer", {{"MIPLGrainNewEffect", {}}})}},
              LuminarAppVersion::luminar4);
  applyNativeAdjustments(*mixed, grain.get());
  // Puts the film grain entry under the sky's key. Finding something under the key is therefore
  // not enough; the entry's own tool has to be checked as well.
  mixed->setNativeAdjustment(L::SkyReplacementAiAdjustmentLayer,
                             *mixed->nativeAdjustments->at(L::FilmGrainAdjustmentLayer));
  EXPECT_TRUE(luminarSkyEffect(L::SkyReplacementAiAdjustmentLayer, mixed.get()).Parameters.empty());
}

TEST(LuminarSkyLayers, AWrittenSkyReadsBackAsTheSameSky) {
  // A sky that is switched off must be written too, and come back switched off.
  for (const bool enabled : {true, false}) {
    const auto source = stackOf(*proxyOf(skies(enabled), LuminarAppVersion::luminar4));
    std::vector<std::string> asked;
    LuminarResourcePlacement placement{"/Out/Converted/History/resources", [&](const LuminarResourceToCopy& r) {
                                         asked.push_back(r.name);
                                         return true;
                                       }};
    std::vector<LuminarResourceToCopy> files;
    const auto state = Luminar4LayerStateFactory::state("/Photos/IMG_1.jpg", *source, &placement, &files);
    // The writer reports each texture as the name of its copy and the path to fetch it from, the
    // sky replacement first.
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0], (LuminarResourceToCopy{"MIPLResource_%-%SkyTextures%-%sky12.jpg", kSkyPath}));
    EXPECT_EQ(files[1], (LuminarResourceToCopy{"MIPLResource_%-%SkySFX%-%Screen%-%clouds.png", kObjectPath}));
    const Luminar4StateProxy back(Luminar4State::decode(luminarStateText(state), "written"));
    const auto read = stackOf(back);
    ASSERT_TRUE(read->nativeAdjustments);
    for (const auto sky : luminarSkyLayers()) {
      const auto& before = *source->nativeAdjustments->at(sky);
      const auto& after = *read->nativeAdjustments->at(sky);
      EXPECT_EQ(after.isEnabled(), before.isEnabled());
      EXPECT_EQ(after.text("textureName"), before.text("textureName"));
      // The texture is read where the written catalog keeps its copy.
      EXPECT_EQ(after.text("texturePath"),
                "/Out/Converted/History/resources/" + before.resourcesToCopy()->front().name);
      // The path read back already ends in the prefixed name, so this also shows that the prefix
      // is not added a second time.
      EXPECT_EQ(after.resourcesToCopy()->front().name, before.resourcesToCopy()->front().name);
      for (const auto& field : after.tool()->fields) {
        // Fields of other kinds are left out of this loop; the flag flipH is compared on its own
        // after it.
        if (field.kind != LuminarToolField::Kind::number) continue;
        // Luminar's constants go back as Luminar writes them.
        if (field.name == "fixClouds" || field.name == "preserveColor") continue;
        EXPECT_EQ(after.number(field.name), before.number(field.name)) << field.name;
      }
      EXPECT_EQ(after.flag("flipH"), before.flag("flipH"));
    }
    // The source held 80, so the constant survives both writing and reading.
    EXPECT_EQ(read->nativeAdjustments->at(L::SkyReplacementAiAdjustmentLayer)->number("fixClouds"), 20);
  }
  // A Luminar AI state numbers the sky layers with the others, so it decodes as one.
  const auto source = stackOf(*proxyOf(skies(), LuminarAppVersion::luminar4));
  // The empty braces leave the check unset, which lets every texture come.
  LuminarResourcePlacement placement{"/Out/Converted/History/resources", {}};
  const auto state = LuminarAILayerStateFactory::state("STATE", "/Photos/IMG_1.jpg", *source, std::nullopt, &placement);
  const LuminarAIStateProxy ai(Luminar4State::decodeAI(luminarAIStateText(state), "written"));
  const auto read = stackOf(ai);
  ASSERT_TRUE(read->nativeAdjustments && read->nativeAdjustments->count(L::SkyReplacementAiAdjustmentLayer));
  EXPECT_EQ(read->nativeAdjustments->at(L::SkyReplacementAiAdjustmentLayer)->number("horizon"), 35);
  EXPECT_EQ(read->nativeAdjustments->at(L::AugmentedSkyAiAdjustmentLayer)->text("textureName"), "clouds.png");
}

TEST(LuminarSkyLayers, ASkyWhoseTextureCannotComeIsNotWritten) {
  const auto source = stackOf(*proxyOf(skies(), LuminarAppVersion::luminar4));
  // Accepts the sky replacement's texture and refuses the augmented sky's, so one layer and one
  // file are expected below. A refused sky must leave neither behind.
  LuminarResourcePlacement placement{"/Out/History/resources", [](const LuminarResourceToCopy& r) {
                                       return r.name.find("SkyTextures") != std::string::npos;
                                     }};
  std::vector<LuminarResourceToCopy> files;
  const auto layers = luminarSkyLayerStates(*source, "{6000, 4000}", placement, files);
  ASSERT_EQ(layers.size(), 1u);
  EXPECT_EQ(layers[0].layerIdentifier, "SkyReplacementAdjustmentLayer");
  EXPECT_EQ(layers[0].name, "Sky AI");
  EXPECT_FALSE(layers[0].isEffectsLayerState);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(hasWritableLuminarSky(*source, placement));
  const LuminarResourcePlacement nothing{"/Out/History/resources", [](const LuminarResourceToCopy&) { return false; }};
  EXPECT_FALSE(hasWritableLuminarSky(*source, nothing));
  // Emptied so that the check below speaks for the second call and not for the file left by the
  // first.
  files.clear();
  EXPECT_TRUE(luminarSkyLayerStates(*source, "{6000, 4000}", nothing, files).empty());
  EXPECT_TRUE(files.empty());
  // Without a placement no sky is written at all.
  const auto plain = Luminar4LayerStateFactory::state("/Photos/IMG_1.jpg", *source);
  for (const auto& layer : *plain.layers->front().subLayersStates)
    EXPECT_NE(layer.layerIdentifier, "SkyReplacementAdjustmentLayer");
}

TEST(LuminarSkyLayers, EachTextureIsCheckedOncePerPlacement) {
  const auto source = stackOf(*proxyOf(skies(), LuminarAppVersion::luminar4));
  std::map<std::string, int> asked;
  // Counts the questions by copy name. One call of hasWritableLuminarSky and three of
  // luminarSkyLayerStates could ask four times for a texture; the placement has to remember its
  // answers, refusals included, although it is const.
  const LuminarResourcePlacement placement{"/Out/History/resources", [&](const LuminarResourceToCopy& r) {
                                             ++asked[r.name];
                                             return r.name.find("SkyTextures") != std::string::npos;
                                           }};
  // The questions a history asks: is there a sky to write, then its layers, for several states.
  EXPECT_TRUE(hasWritableLuminarSky(*source, placement));
  for (int state = 0; state < 3; ++state) {
    std::vector<LuminarResourceToCopy> files;
    EXPECT_EQ(luminarSkyLayerStates(*source, "{6000, 4000}", placement, files).size(), 1u);
  }
  ASSERT_EQ(asked.size(), 2u);
  for (const auto& [name, count] : asked) EXPECT_EQ(count, 1) << name;
  // Without a check every texture can come.
  EXPECT_TRUE(LuminarResourcePlacement{}.canTake(LuminarResourceToCopy{"a.jpg", "/a.jpg"}));
}

// Covers a source that was itself written by a conversion. If the prefix were added again, the
// name would grow with each round and no longer match the copy in the catalog.
TEST(LuminarSkyLayers, ATextureAlreadyUnderLuminarsNameKeepsIt) {
  tests::LuminarStateSpec recipe;
  recipe.toolLayers = {luminarToolLayer(
      "SkyReplacementAdjustmentLayer",
      {{"MIPLSkyReplacementEffect",
        {{"Texture",
          texture("Sunset 12", "/Out/Converted/History/resources/MIPLResource_%-%SkyTextures%-%sky12.jpg")}}}})};
  const auto stack = stackOf(*proxyOf(recipe, LuminarAppVersion::luminar4));
  const auto files = stack->nativeAdjustments->at(L::SkyReplacementAiAdjustmentLayer)->resourcesToCopy();
  ASSERT_TRUE(files);
  EXPECT_EQ(files->front().name, "MIPLResource_%-%SkyTextures%-%sky12.jpg");
}

}  // namespace
}  // namespace tremoline::kit
