// Luminar Neo edit states: decoding the all-text JSON, the proxy's answers from the first layer's
// tool entries, and a Neo catalog whose images read with their edits.

#include "kit/luminar/luminar_neo_state.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <set>

#include "kit/luminar/luminar_catalog_helper.h"
#include "support/kit/luminar/luminar_fixture.h"
#include "support/kit/luminar/luminar_neo_state_fixture.h"
#include "support/temporary_folder.h"

namespace tremoline::tests {
namespace {

using namespace tremoline::kit;
using Json = nlohmann::json;

// The document is dumped to text and parsed again, so a test that builds its state as Json goes
// through the same text decoder as the raw strings in the list of bad documents. The file name is
// the same for all of them.
LuminarNeoState decode(const Json& document) { return LuminarNeoState::decode(document.dump(), "ABC.json"); }

// An empty object is enough for decode to accept a document, while a missing or null creation_info
// is refused. The documents written out by hand therefore carry this one.
const Json kInfo = Json::object();

// Wraps one parameter in the smallest state that can hold it: one layer, one tool entry, one
// effect "E". The parameter comes back as decoded, copied out of the local state.
LuminarNeoEffectParameter parameterOf(const Json& parameter) {
  Json entry{{"tool_name", "DefaultEffects"}, {"effects_array", {{{"id", "E"}, {"params_array", {parameter}}}}}};
  const auto state = decode({{"creation_info", kInfo}, {"layers_array", {{{"edits_array", {entry}}}}}});
  const auto& edits = state.layersArray->front().editsArray;
  // A tool entry that does not decode can be dropped without a throw, as the case "one bad tool
  // entry" shows. Turning an absent or empty list into the decoding error lets callers expect one
  // exception for a bad parameter, whichever way it was refused.
  if (!edits || edits->empty()) throw LuminarStateDecodingError("the parameter was left out");
  // The list holds a single parameter, so the first one is the one asked for, and its name need
  // not be known here.
  return edits->front().effects.at("E").params.begin()->second;
}

// The tool name and the effect id change together with the raw flag. A proxy made for a raw master
// does not find the develop values of the non-raw pair, so a test has to pass the same flag to
// both unless the mismatch is its subject.
LuminarNeoToolSpec defaultEffects(bool raw, std::map<std::string, std::string> develop) {
  LuminarNeoToolSpec tool;
  tool.name = raw ? "DefaultEffectsRAW" : "DefaultEffects";
  tool.effects[raw ? "MIPLRawDevelopEffect" : "MIPLDevelopCommonEffectID"] = std::move(develop);
  return tool;
}

// An entry without effects, for tests that ask about its switch or mask. With std::nullopt for
// enabled the proxy does not count the tool as there, and both std::nullopt and an empty mask read
// as no mask.
LuminarNeoToolSpec tool(std::string name, std::optional<std::string> enabled = "true",
                        std::optional<std::string> mask = std::nullopt) {
  LuminarNeoToolSpec recipe;
  recipe.name = std::move(name);
  recipe.enabled = std::move(enabled);
  recipe.mask = std::move(mask);
  return recipe;
}

using Texts = std::optional<std::vector<std::string>>;

// The crop takes seven texts in this order: rotation, x, y, width, height, ratio width, ratio
// height. The canvas takes width and height. Tools given as second go to a second layer, and
// without them the state has one layer.
Json document(std::vector<LuminarNeoToolSpec> tools, Texts crop = std::nullopt, Texts canvas = std::nullopt,
              std::vector<LuminarNeoToolSpec> second = {}) {
  LuminarNeoStateSpec recipe;
  recipe.tools = std::move(tools);
  recipe.secondLayerTools = std::move(second);
  recipe.crop = std::move(crop);
  recipe.canvas = std::move(canvas);
  return luminarNeoStateJson(recipe);
}

// A document needs creation_info and may leave out the rest, but a part that is present must be
// complete and of the right JSON type, or the whole document is refused.
TEST(LuminarNeoState, DecodesOnlyWholeDocuments) {
  const auto minimal = decode({{"creation_info", kInfo}});
  // The state id stays unset although decode was given a file name: it is not filled in from that
  // name.
  EXPECT_FALSE(minimal.cropCanvas || minimal.canvasSize || minimal.layersArray || minimal.stateId || minimal.imagePath);
  EXPECT_EQ(minimal.creationInfo, LuminarNeoCreationInfo{});

  const auto full = decode(document({defaultEffects(true, {{"Exposure", "0.5"}})},
                                    std::vector<std::string>{"0", "1", "2", "3", "4", "3", "2"},
                                    std::vector<std::string>{"6000", "4000"}));
  EXPECT_EQ(full.creationInfo.appName, "Luminar Neo");
  ASSERT_TRUE(full.layersArray && full.cropCanvas && full.canvasSize);
  EXPECT_TRUE(full.layersArray->front().enabled);
  EXPECT_EQ(full.layersArray->front().transformation->size(), 6u);
  // Sizes keep their text in the decoded state. Numbers are made of them later, when the proxy
  // describes the crop.
  EXPECT_EQ(full.canvasSize->w, "6000");

  // These are raw texts since some of them could not be built as Json. The deeply nested one is
  // valid JSON under an unknown key, which would otherwise be ignored, so its refusal comes from
  // the depth of 500 lists alone. Layers given as text fail the document, whereas a layer's edits
  // given as text merely leave that layer without edits.
  const std::vector<std::pair<std::string, std::string>> bad{
      {"not JSON", "{\"creation_info\": "},
      {"a list at the top", "[]"},
      {"no creation info", R"({"layers_array": []})"},
      {"null creation info", R"({"creation_info": null})"},
      {"crop without ratio", R"({"creation_info": {}, "crop_canvas": {"crop_rotation": "0",
          "crop_rect": {"x": "0", "y": "0", "w": "1", "h": "1"}}})"},
      {"canvas without height", R"({"creation_info": {}, "canvas_size": {"w": "10"}})"},
      {"a number where text is due", R"({"creation_info": {"app_name": 3}})"},
      {"a flag as JSON", R"({"creation_info": {}, "layers_array": [{"enabled": true}]})"},
      {"layers as text", R"({"creation_info": {}, "layers_array": ""})"},
      {"deep nesting", "{\"creation_info\": {}, \"x\": " + std::string(500, '[') + std::string(500, ']') + "}"}};
  for (const auto& [name, text] : bad) {
    EXPECT_THROW(LuminarNeoState::decode(text, "ABC.json"), LuminarStateDecodingError) << name;
  }
  // Unknown keys are no failure; flags are "true" only.
  const auto flags = decode({{"creation_info", kInfo},
                             {"future_key", 12},
                             {"crop_canvas",
                              {{"crop_rotation", "0"},
                               {"crop_rect", {{"x", "0"}, {"y", "0"}, {"w", "1"}, {"h", "1"}}},
                               {"crop_ratio", {{"w", "1"}, {"h", "1"}}},
                               {"crop_flip_h", "TRUE"},
                               {"crop_flip_v", "true"}}}});
  // The text "TRUE" decodes without an error but reads as false, because the comparison minds the
  // case. A JSON true, by contrast, fails the document.
  EXPECT_FALSE(flags.cropCanvas->cropFlipH);
  EXPECT_TRUE(flags.cropCanvas->cropFlipV);
}

// Parameters arrive as text and are converted while decoding. A text that is no number is
// tolerated, while a wrong JSON type or a missing name is an error.
TEST(LuminarNeoState, ParameterTextsBecomeNumbers) {
  struct Case {
    const char* name;
    Json parameter;
    std::function<void(const LuminarNeoEffectParameter&)> check;
  };
  // A value that cannot be read becomes 0 and not an empty optional. " 1" counts as unreadable,
  // since leading spaces are not skipped, while "1e2" is read as 100.
  const std::vector<Case> cases{
      {"no number", {{"name", "P"}, {"value", "abc"}}, [](const auto& p) { EXPECT_EQ(p.value, 0); }},
      {"leading space", {{"name", "P"}, {"value", " 1"}}, [](const auto& p) { EXPECT_EQ(p.value, 0); }},
      {"exponent", {{"name", "P"}, {"value", "1e2"}}, [](const auto& p) { EXPECT_EQ(p.value, 100); }},
      {"no bounds",
       {{"name", "P"}},
       [](const auto& p) {
         // Absent and unreadable differ here: without the key the default is 0 and the optional
         // data type is 0, but "x" as default and "one" as type leave both without a value. The
         // bounds have no such fallback and stay empty.
         EXPECT_EQ(p.valueDefault, 0.0);
         EXPECT_FALSE(p.min || p.max);
         EXPECT_EQ(p.optDataType, 0);
       }},
      {"default no number", {{"name", "P"}, {"default", "x"}}, [](const auto& p) { EXPECT_FALSE(p.valueDefault); }},
      {"single optional data",
       {{"name", "P"}, {"opt_data_value", "0.5"}},
       [](const auto& p) {
         // Without a type the data counts as type 0, and its text is kept as it stands, "0.5",
         // without being turned into a list of numbers.
         EXPECT_EQ(p.optDataValueOne, "0.5");
         EXPECT_FALSE(p.common().optionalDataAsDoubleArray);
         EXPECT_EQ(p.common().optionalDataType, 0);
       }},
      {"listed optional data",
       {{"name", "P"}, {"opt_data_type", "+1"}, {"opt_data_value", {"1.5", "x", " 2"}}},
       [](const auto& p) {
         // "+1" is accepted as type 1, which makes the data a list. Items that are no numbers
         // become 0 and are not removed, so {"1.5", "x", " 2"} keeps its three places as 1.5, 0,
         // 0.
         EXPECT_EQ(p.optDataValueArray, (std::vector<double>{1.5, 0, 0}));
         EXPECT_EQ(p.common().optionalDataAsDoubleArray, (std::vector<double>{1.5, 0, 0}));
       }},
      {"another type",
       {{"name", "P"}, {"opt_data_type", "2"}, {"opt_data_value", {{"a", "b"}}}},
       [](const auto& p) {
         // A type other than 0 or 1 is remembered, but its data is left unread, in whatever shape
         // it comes, and this does not fail the parameter.
         EXPECT_EQ(p.optDataType, 2);
         EXPECT_FALSE(p.optDataValueOne || p.optDataValueArray);
       }},
      {"type no integer",
       {{"name", "P"}, {"opt_data_type", "one"}},
       [](const auto& p) { EXPECT_FALSE(p.optDataType); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.check(parameterOf(c.parameter));
  }
  // In turn: a value that is a JSON number instead of text, a parameter without a name, and type 1
  // whose data is a single text where a list is due.
  for (const auto& broken : {Json{{"name", "P"}, {"value", 1.5}}, Json{{"value", "1"}},
                             Json{{"name", "P"}, {"opt_data_type", "1"}, {"opt_data_value", "0.5"}}}) {
    EXPECT_THROW(parameterOf(broken), LuminarStateDecodingError) << broken.dump();
  }
  // The second number has twenty digits and exceeds 64 bits; it gives no value and is not clamped.
  // "+-3" guards the handling of the plus sign: dropping the plus and parsing the rest would
  // wrongly yield -3.
  EXPECT_EQ(luminarNeoInteger("-3"), -3);
  EXPECT_FALSE(luminarNeoInteger("99999999999999999999"));
  EXPECT_FALSE(luminarNeoInteger("+-3"));
}

// The document puts a switched-off vignette before a switched-on one in the first layer and a
// denoise tool in the second, so a lookup that took the last entry or searched all layers would be
// noticed.
TEST(LuminarNeoState, TheProxyReadsTheFirstLayer) {
  const auto vignetteOff = tool("VignetteAdjustmentLayer", "false");
  const auto vignetteOn = tool("VignetteAdjustmentLayer");
  const auto structure = tool("AIStructureEffect", std::nullopt);
  const auto denoise = tool("DenoiseLaplacianEffect");
  // The develop effect is present but has no parameters. The sub-layer must then be reported as
  // there while asking for Exposure gives nothing.
  auto raw = defaultEffects(true, {});
  raw.effects["MIPLSaturationEffect"] = {{"Saturation", "12"}};
  raw.effects["MIPLSharpenEffect"] = {{"Highlights_Large_Detail", "3"}};
  LuminarNeoStateProxy proxy(
      decode(document({raw, vignetteOff, vignetteOn, structure}, std::nullopt, std::nullopt, {denoise})),
      EXIF::EXIFOrientation::TopLeft, true);
  // Both layers are counted, even though lookups stay within the first.
  EXPECT_EQ(proxy.layerCount(), 2);
  EXPECT_FALSE(proxy.hasVignetteLayer());  // the first entry of a name wins
  EXPECT_FALSE(proxy.hasTool("AIStructureEffect"));
  EXPECT_FALSE(proxy.hasTool("DenoiseLaplacianEffect"));  // only the first layer is read
  EXPECT_TRUE(proxy.hasDevelopSubLayer());
  EXPECT_FALSE(proxy.developParameter("Exposure"));
  EXPECT_EQ(proxy.extendedColorParameter("Saturation")->value, 12);
  EXPECT_FALSE(proxy.extendedColorParameter("Hue"));
  // The sharpening effect exists with another parameter, so the missing name alone decides the
  // answer.
  EXPECT_FALSE(proxy.sharpeningParameter("Amount"));
  EXPECT_EQ(proxy.whiteBalance(), WhiteBalance::asShot);
  EXPECT_FALSE(proxy.cropDescription());

  // The layer list is present but empty here, so the proxy must not reach for a first layer. Each
  // question is answered with no, zero or an empty list.
  LuminarNeoStateProxy empty(decode({{"creation_info", kInfo}, {"layers_array", Json::array()}}),
                             EXIF::EXIFOrientation::TopLeft, false);
  EXPECT_EQ(empty.layerCount(), 0);
  EXPECT_FALSE(empty.hasDevelopSubLayer() || empty.hasCurveLayer() || empty.hasBWChannelsLayer());
  EXPECT_TRUE(empty.luminarOnlyLayers().empty());
}

// What the stored documents hold and what an edit of the user must become.
TEST(LuminarNeoState, FollowsWhatTheDocumentHolds) {
  // The raw member tells the proxy whether the master is a raw file, which decides the default
  // effects entry it looks for.
  struct Case {
    const char* name;
    Json document;
    bool raw;
    std::function<void(const LuminarNeoStateProxy&)> check;
  };
  std::vector<Case> cases;
  // A negative width means the rectangle runs to the left of x. From x 10.5 and width -100.25 the
  // left edge becomes 10.5 - 100.25 = -89.75 and the width 100.25. The height is positive, so y
  // stays at 20. Fractions must survive, in the canvas width of 5999.5 as well.
  cases.push_back({"crop and canvas sizes with fractions",
                   document({}, std::vector<std::string>{"-1.5", "10.5", "20", "-100.25", "50.5", "1.5", "1"},
                            std::vector<std::string>{"5999.5", "4000"}),
                   false, [](const LuminarNeoStateProxy& p) {
                     const auto crop = p.cropDescription();
                     ASSERT_TRUE(crop);
                     EXPECT_DOUBLE_EQ(crop->aspectRatioWidht, 1.5);
                     EXPECT_DOUBLE_EQ(crop->cropRectX, -89.75);
                     EXPECT_DOUBLE_EQ(crop->cropRectY, 20);
                     EXPECT_DOUBLE_EQ(crop->cropRectWidht, 100.25);
                     EXPECT_DOUBLE_EQ(crop->cropRectHeight, 50.5);
                     EXPECT_DOUBLE_EQ(crop->imageSizeWidht, 5999.5);
                     EXPECT_DOUBLE_EQ(crop->rotation, -1.5);
                   }});
  // With both ratio texts "0" there is no crop description at all, even though the rectangle
  // itself has a size.
  cases.push_back({"no crop ratio", document({}, std::vector<std::string>{"x", "0", "0", "1", "1", "0", "0"}), false,
                   [](const LuminarNeoStateProxy& p) { EXPECT_FALSE(p.cropDescription()); }});
  {
    auto state = document({defaultEffects(false, {{"Exposure", "0.5"}}), tool("VignetteAdjustmentLayer")});
    // This is a copy, so spoiling it leaves the good develop entry in the state untouched.
    auto broken = state["layers_array"][0]["edits_array"][0];
    broken["tool_name"] = "AIStructureEffect";
    broken["effects_array"] = "not a list";
    // The bad entry goes in front of the good ones. A decoder that stopped at the first failure
    // would lose the exposure and the vignette that the checks below ask for.
    state["layers_array"][0]["edits_array"].insert(state["layers_array"][0]["edits_array"].begin(), broken);
    cases.push_back({"one bad tool entry", state, false, [](const LuminarNeoStateProxy& p) {
                       EXPECT_FALSE(p.toolEntry("AIStructureEffect"));
                       EXPECT_TRUE(p.hasVignetteLayer());
                       EXPECT_EQ(p.developParameter("Exposure")->value, 0.5);
                     }});
  }
  {
    auto drop = document({tool("VignetteAdjustmentLayer")});
    // Text in place of the list drops the edits but keeps the layer, which still counts as one.
    drop["layers_array"][0]["edits_array"] = "";
    cases.push_back({"edits as empty text", drop, false, [](const LuminarNeoStateProxy& p) {
                       EXPECT_FALSE(p.state().layersArray->front().editsArray);
                       EXPECT_EQ(p.layerCount(), 1);
                       EXPECT_FALSE(p.hasVignetteLayer());
                     }});
  }
  // The first half of the pair says whether the tool is switched on, the second whether it has a
  // mask. An empty mask text is no mask, and a tool the document does not hold gives false for
  // both.
  cases.push_back({"masks",
                   document({tool("DefaultEffects"), tool("GrainNewAdjustmentLayer", "true", ""),
                             tool("FadeEffect", "true", "mask_3.png")}),
                   false, [](const LuminarNeoStateProxy& p) {
                     EXPECT_EQ(p.isLayerEnabled("DefaultEffects"), std::make_pair(true, false));
                     EXPECT_EQ(p.isLayerEnabled("GrainNewAdjustmentLayer"), std::make_pair(true, false));
                     EXPECT_EQ(p.isLayerEnabled("FadeEffect"), std::make_pair(true, true));
                     EXPECT_EQ(p.isLayerEnabled("SkinSoftenerNNEffect"), std::make_pair(false, false));
                   }});
  {
    auto common = defaultEffects(false, {{"Exposure", "1.25"}});
    // A curve effect without any points is enough for the curve layer to count as present.
    common.effects["MIPLCurveEffect"] = {};
    cases.push_back({"develop of a non-raw master", document({common}), false, [](const LuminarNeoStateProxy& p) {
                       EXPECT_TRUE(p.hasDevelopSubLayer());
                       EXPECT_TRUE(p.hasCurveLayer());
                       EXPECT_EQ(p.developParameter("Exposure")->value, 1.25);
                     }});
    // The same document is read as that of a raw master. The proxy then looks for the raw entry
    // and does not fall back to the non-raw one, so the exposure of 1.25 is not reported.
    cases.push_back({"non-raw develop of a raw master", document({common}), true, [](const LuminarNeoStateProxy& p) {
                       EXPECT_FALSE(p.hasDevelopSubLayer());
                       EXPECT_FALSE(p.developParameter("Exposure"));
                     }});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The proxy is a temporary that lives until check returns, so a check must not keep references
    // into it.
    c.check(LuminarNeoStateProxy(decode(c.document), EXIF::EXIFOrientation::TopLeft, c.raw));
  }
}

// Neo keeps saturation, vibrance and the curve among the default effects, and black and white as a
// tool entry: their switches follow those entries, and their values reach the develop settings.
TEST(LuminarNeoState, ColourCurveAndBlackAndWhiteFollowTheirEntries) {
  auto raw = defaultEffects(true, {{"Exposure", "0.5"}});
  raw.effects["MIPLSaturationEffect"] = {{"Saturation", "12"}};
  raw.effects["MIPLVibranceEffect"] = {{"Vibrance", "-7"}};
  raw.arrays["MIPLCurveEffect"] = {{"RGB", {"0.5", "0", "0", "0.5", "0.6", "1", "1"}}};
  auto bw = tool("BWChannels_v1_Effect");
  // The prefix of the name picks the mix: lRed ends in bwColorMix under red, sBlue in altColorMix
  // under blue.
  bw.effects["MIPLBWChannels_v1_Effect"] = {{"lRed", "30"}, {"sBlue", "-20"}};

  LuminarNeoStateProxy proxy(decode(document({raw, bw})), EXIF::EXIFOrientation::TopLeft, true);
  EXPECT_TRUE(proxy.hasExtendedColorLayer());
  EXPECT_TRUE(proxy.isCurveLayerEnabled());
  EXPECT_TRUE(proxy.isBWChannelsLayerEnabled());
  EXPECT_EQ(proxy.bwChannelsParameter("lRed")->value, 30);
  // A colour the entry does not list has no parameter, which is not the same as one with the value
  // 0.
  EXPECT_FALSE(proxy.bwChannelsParameter("lGreen"));
  PhotoDevelopmentAdjustment develop(CatalogType::luminar4());
  // The settings start out empty and are filled from the proxy. The switches of colour, curves and
  // black and white are set along with their values.
  updateFromLuminarState(develop, &proxy);
  EXPECT_TRUE(develop.color.isEnabled);
  EXPECT_EQ(develop.color.saturation, 12);
  EXPECT_EQ(develop.color.vibrance, -7);
  EXPECT_TRUE(develop.curves.isEnabled);
  EXPECT_TRUE(develop.bwChannelMixer.isEnabled);
  ASSERT_TRUE(develop.bwChannelMixer.bwColorMix && develop.bwChannelMixer.altColorMix);
  EXPECT_EQ(develop.bwChannelMixer.bwColorMix->value(ColorMixColor::red), 30);
  EXPECT_EQ(develop.bwChannelMixer.altColorMix->value(ColorMixColor::blue), -20);

  // Switched off, or without the effects, they read as off.
  auto rawOff = raw;
  // Saturation, vibrance and the curve have no switch of their own in this document, so switching
  // off the default effects entry switches the curve off with it.
  rawOff.enabled = "false";
  LuminarNeoStateProxy off(decode(document({rawOff, tool("BWChannels_v1_Effect", "false")})),
                           EXIF::EXIFOrientation::TopLeft, true);
  // hasCurveLayer asks whether the effect is stored, whatever the switch says; isCurveLayerEnabled
  // needs the switch too. hasVignetteLayer is stricter, as it is already false for an entry
  // switched off.
  EXPECT_TRUE(off.hasCurveLayer());
  EXPECT_FALSE(off.isCurveLayerEnabled());
  EXPECT_FALSE(off.isBWChannelsLayerEnabled());
  LuminarNeoStateProxy bare(decode(document({defaultEffects(true, {{"Exposure", "0.5"}})})),
                            EXIF::EXIFOrientation::TopLeft, true);
  EXPECT_FALSE(bare.hasExtendedColorLayer());
  EXPECT_FALSE(bare.isCurveLayerEnabled());
  PhotoDevelopmentAdjustment plain(CatalogType::luminar4());
  updateFromLuminarState(plain, &bare);
  // Without a saturation effect the setting stays unset and is not written as 0.
  EXPECT_FALSE(plain.color.saturation);
}

// A mask on the default effects or on black and white limits settings the neutral model holds for
// the whole photo: the version says they were applied locally; a mask on a tool no reader
// translates, or an empty mask, says nothing of them.
TEST(LuminarNeoState, MaskedSettingsOfTheNeutralModelAreAppliedLocally) {
  const auto develop = [](std::optional<std::string> mask) {
    auto entry = defaultEffects(true, {{"Exposure", "0.75"}});
    entry.mask = std::move(mask);
    return entry;
  };
  const auto blackAndWhite = [](std::optional<std::string> mask) {
    auto entry = tool("BWChannels_v1_Effect", "true", std::move(mask));
    entry.effects["MIPLBWChannels_v1_Effect"] = {{"lRed", "30"}};
    return entry;
  };
  // The masks vary while the values stay the same, so a difference in the answer can come from the
  // masks alone. The last case puts its mask on FadeEffect, which must not count.
  const struct {
    const char* name;
    std::vector<LuminarNeoToolSpec> tools;
    bool local;
  } cases[] = {
      {"whole photo", {develop(std::nullopt), blackAndWhite(std::nullopt)}, false},
      {"empty masks", {develop(""), blackAndWhite("")}, false},
      {"masked develop", {develop("mask_1.png"), blackAndWhite(std::nullopt)}, true},
      {"masked black and white", {develop(std::nullopt), blackAndWhite("mask_2.png")}, true},
      {"masked tool of its own", {develop(std::nullopt), tool("FadeEffect", "true", "mask_3.png")}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own folder, so neither a catalog nor a state file of an earlier case can
    // be read by mistake.
    TemporaryFolder folder;
    const auto path = folder.file("Masks.luminarneo");
    {
      // The inner scope ends the fixture before the catalog is opened for reading below. The state
      // name given to addState must match the file written afterwards, or the image would have no
      // edits to read.
      LuminarFixture fixture(path);
      LuminarImageRow image;
      image.guid = "IMG";
      image.fileName = "IMG_0042.CR3";
      image.pathId = fixture.addPath(fixture.addVolume("VOL", "C:/"), "Users/anna/Pictures");
      fixture.addState(fixture.addImage(image), "5F1C.json", false, true);
    }
    writeLuminarNeoState(folder.path().string(), "5F1C.json", document(c.tools));
    auto reader = LuminarCatalogHelper::make(path, {});
    ASSERT_TRUE(reader);
    reader->load(CatalogLoadingHint::standard);
    // The version id is the image's guid with "-MV" added. The cast gives null for another kind of
    // version, which the assertion below catches before the pointer is used.
    const auto version = std::dynamic_pointer_cast<LuminarVersionDefinition>(reader->version("IMG-MV"));
    ASSERT_TRUE(version && version->_adjustments);
    EXPECT_EQ(version->_adjustments->hasStandardAdjustmentsAppliedLocally(), c.local);
    ASSERT_TRUE(version->_adjustments->developAdjustment());
    // The exposure is read in the masked cases too: a mask raises the flag but does not remove the
    // value.
    EXPECT_EQ(version->_adjustments->developAdjustment()->light.exposure, 0.75);
  }
}

// The neutral model reads a Neo vignette as one switched off, without its values: a vignette
// switched on is a tool its destination is not given, one switched off changes nothing.
TEST(LuminarNeoState, AVignetteSwitchedOnIsNamedUntranslated) {
  // The values are the same whether the vignette is on or off, so the switch alone makes the
  // difference between the first two cases.
  const auto vignette = [](const char* enabled) {
    auto entry = tool("VignetteAdjustmentLayer", enabled);
    entry.effects["MIPLVignetteEffect"] = {{"Amount", "-40"}, {"Midpoint", "35"}};
    return entry;
  };
  const struct {
    const char* name;
    std::vector<LuminarNeoToolSpec> tools;
    bool untranslated;
  } cases[] = {
      {"vignette", {defaultEffects(false, {{"Exposure", "0.5"}}), vignette("true")}, true},
      {"vignette switched off", {defaultEffects(false, {{"Exposure", "0.5"}}), vignette("false")}, false},
      {"no vignette", {defaultEffects(false, {{"Exposure", "0.5"}})}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryFolder folder;
    const auto path = folder.file("Vignette.luminarneo");
    {
      LuminarFixture fixture(path);
      LuminarImageRow image;
      image.guid = "IMG";
      // The JPG name goes with the non-raw default effects in the cases above, just as the CR3
      // name goes with the raw ones in the other catalog tests.
      image.fileName = "IMG_0042.JPG";
      image.pathId = fixture.addPath(fixture.addVolume("VOL", "/"), "Users/anna/Pictures");
      fixture.addState(fixture.addImage(image), "7A2D.json", false, true);
    }
    writeLuminarNeoState(folder.path().string(), "7A2D.json", document(c.tools));
    auto reader = LuminarCatalogHelper::make(path, {});
    ASSERT_TRUE(reader);
    reader->load(CatalogLoadingHint::standard);
    const auto version = std::dynamic_pointer_cast<LuminarVersionDefinition>(reader->version("IMG-MV"));
    ASSERT_TRUE(version && version->_adjustments);
    EXPECT_EQ(version->_adjustments->hasNonSupportedAdjustments(), c.untranslated);
  }
}

// Follows one image all the way from its row in the catalog, through the state file, to the
// develop settings, the crop and the pixel size.
TEST(LuminarNeoState, CatalogImagesReadWithTheirEdits) {
  TemporaryFolder folder;
  const auto path = folder.file("Reise.luminarneo");
  {
    LuminarFixture fixture(path);
    const auto volume = fixture.addVolume("VOL", "C:/");
    LuminarImageRow image;
    image.guid = "IMG";
    image.fileName = "IMG_0042.CR3";
    image.pathId = fixture.addPath(volume, "Users/anna/Pictures/Reise");
    // The stored size equals the canvas in the state, 6000 by 4000, and differs from the crop, so
    // the pixel width checked at the end shows which of them was used.
    image.width = 6000;
    image.height = 4000;
    fixture.addState(fixture.addImage(image), "5F1C.json", false, true);
  }
  auto develop = defaultEffects(true, {{"Exposure", "0.75"}, {"Contrast", "-12"}, {"Temperature", "5200"}});
  // Whites and blacks are stored in an effect apart from exposure and contrast, yet all four end
  // up in the light settings.
  develop.effects["MIPLBlackWhiteEffect"] = {{"Whites", "8"}, {"Blacks", "-4"}};
  develop.effects["MIPLSharpenEffect"] = {{"Amount", "40"}, {"Radius", "50"}};
  develop.arrays["MIPLCurveEffect"] = {{"RGB", {"0.5", "0", "0", "0.5", "0.6", "1", "1"}}};
  // The crop texts say: no rotation, origin 100 and 200, size 3000 by 2000, ratio 3 to 2. Of the
  // two extra tools one is switched on and one off.
  writeLuminarNeoState(folder.path().string(), "5F1C.json",
                       document({develop, tool("AIStructureEffect"), tool("SunLightRaysAdjustmentLayer", "false")},
                                std::vector<std::string>{"0", "100", "200", "3000", "2000", "3", "2"},
                                std::vector<std::string>{"6000", "4000"}));
  auto reader = LuminarCatalogHelper::make(path, {});
  ASSERT_TRUE(reader);
  reader->load(CatalogLoadingHint::standard);
  const auto version = std::dynamic_pointer_cast<LuminarVersionDefinition>(reader->version("IMG-MV"));
  ASSERT_TRUE(version && version->_adjustments);
  const auto& stack = *version->_adjustments;
  // The id is the name of the state file without its ending.
  EXPECT_EQ(stack.stateId, "5F1C");
  EXPECT_EQ(stack.origin(), DataOrigin::originalOK);
  // Lists the tool that is switched on and has no counterpart in the develop settings. The one
  // switched off is left out, and so are the default effects, which are translated.
  EXPECT_EQ(stack.nativeLayers, std::vector<std::string>{"AIStructureEffect"});
  const auto adjusted = stack.developAdjustment();
  ASSERT_TRUE(adjusted);
  const auto& d = *adjusted;
  EXPECT_EQ(d.light.exposure, 0.75);
  EXPECT_EQ(d.light.contrast, -12);
  EXPECT_EQ(d.light.whites, 8);
  EXPECT_EQ(d.light.blacks, -4);
  EXPECT_EQ(d.color.wb.temperature(), 5200);
  // The temperature of 5200 is taken over, but it does not move the white balance away from
  // asShot.
  EXPECT_EQ(d.color.wb.whiteBalance, WhiteBalance::asShot);
  EXPECT_EQ(d.details.sharpening, 40);
  // The radius is rescaled on the way, from 50 in the document to 15 here, while the amount of 40
  // above passes through unchanged.
  EXPECT_DOUBLE_EQ(*d.details.sharpeningRadius, 15);
  ASSERT_TRUE(d.curves.rgbCurve);
  // The seven texts of the curve give three points, which is three pairs and one value that
  // belongs to none of them.
  EXPECT_EQ(d.curves.rgbCurve->size(), 3u);
  const auto crop = stack.cropAdjustment();
  ASSERT_TRUE(crop);
  EXPECT_EQ(crop->origin.x, 100);
  EXPECT_EQ(crop->newSize.height, 2000);
  // The width is that of the crop, 3000, and not the 6000 stored for the image.
  EXPECT_EQ(version->pixelWidth(), 3000);

  // A state that does not decode costs the image its edits, not the image.
  writeLuminarNeoState(folder.path().string(), "5F1C.json", Json{{"layers_array", Json::array()}});
  // A second reader is made because the state file has been replaced; the new text lacks
  // creation_info, which decode requires.
  auto again = LuminarCatalogHelper::make(path, {});
  again->load(CatalogLoadingHint::standard);
  const auto plain = std::dynamic_pointer_cast<LuminarVersionDefinition>(again->version("IMG-MV"));
  ASSERT_TRUE(plain && plain->_adjustments);
  EXPECT_EQ(plain->_adjustments->origin(), DataOrigin::originalPartial);
}

// A Neo state "file" that is a pipe or a folder is no state: reading the catalog does not wait on it,
// and each photo concerned is named.
TEST(LuminarNeoState, AStateThatIsNoFileIsNotWaitedFor) {
  TemporaryFolder folder;
  const auto path = folder.file("Reise.luminarneo");
  {
    LuminarFixture fixture(path);
    const auto volume = fixture.addVolume("VOL", "C:/");
    const auto pathId = fixture.addPath(volume, "Users/anna/Pictures/Reise");
    // Both images get a state name in the catalog, but no state file is written for them. What
    // lies under those names is created below.
    for (const std::string guid : {"PIPE", "FOLDER"}) {
      LuminarImageRow image;
      image.guid = guid;
      image.fileName = guid + ".jpg";
      image.pathId = pathId;
      fixture.addState(fixture.addImage(image), guid + ".json", false, true);
    }
  }
  const auto history = folder.path() / "History";
  // This also creates the History folder, which has to exist before the pipe can be made in it.
  std::filesystem::create_directories(history / "FOLDER.json");
  // Opening a pipe for reading normally blocks until something opens it for writing, and nothing
  // here does. A reader that opened it like a plain file would hang this test and not merely fail
  // it.
  ASSERT_EQ(::mkfifo((history / "PIPE.json").c_str(), 0600), 0);
  auto reader = LuminarCatalogHelper::make(path, {});
  ASSERT_TRUE(reader);
  reader->load(CatalogLoadingHint::standard);
  for (const auto& version : reader->versions(nullptr)) {
    const auto* luminar = dynamic_cast<const LuminarVersionDefinition*>(version.get());
    ASSERT_TRUE(luminar && luminar->_adjustments);
    // Both images stay in the catalog and are marked as partial, as with a state that does not
    // decode.
    EXPECT_EQ(luminar->_adjustments->origin(), DataOrigin::originalPartial) << luminar->_uuid;
  }
  std::set<std::string> reported;
  for (const auto& issue : reader->readingIssues())
    if (issue.kind == LuminarReadingIssue::Kind::unreadableState) reported.insert(issue.objectId);
  // Issues name the version id, with "-MV", and not the image's guid. Collecting them in a set
  // keeps the order of reading out of the comparison.
  EXPECT_EQ(reported, (std::set<std::string>{"FOLDER-MV", "PIPE-MV"}));
}

}  // namespace
}  // namespace tremoline::tests
