/*
 * Builds Luminar 4 and Luminar AI edit states as property lists and writes them as XML files.
 * Small helpers make parameter records, effects and layers, and luminarStatePlist nests them into
 * one tree under a root layer. The Luminar AI document is that same tree with other creation
 * details and two more keys on its layers, so a change to the Luminar 4 tree changes both. Tool
 * layers are built apart and enter the tree through the spec's toolLayers.
 */
#include "support/kit/luminar/luminar_state_fixture.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "kit/luminar/luminar_tools.h"
#include "platform/plist/plist.h"

namespace tremoline::tests {

using platform::PlistArray;
using platform::PlistDict;
using platform::PlistValue;

namespace {

// Wraps plain numbers as stored records: Exposure 0.7 becomes the key Exposure with Value 0.7 and
// Name Exposure.
PlistValue parameters(const std::map<std::string, double>& values) {
  PlistDict dict;
  for (const auto& [key, value] : values) dict[key] = PlistDict{{"Value", value}, {"Name", key}};
  return dict;
}

PlistValue effect(const std::string& identifier, PlistValue params, const std::string& preset = "") {
  return PlistDict{{"Identifier", identifier}, {"SelectedPresetId", preset}, {"Parameters", std::move(params)}};
}

// The id, UUID and name are derived from the identifier, so CurveLayer gets CurveLayer-ID and
// CurveLayer-UUID, and two layers with one identifier share them. EffectsArray and SubLayersStates
// are left out when empty, so code that walks the tree must expect either key to be absent.
PlistValue layer(const std::string& identifier, PlistArray effects, PlistArray subLayers = {}, bool enabled = true) {
  PlistDict dict{{"Amount", 100.0},
                 {"BlendModeIdentifier", "Normal"},
                 {"BlendModeModified", false},
                 {"EffectsAmount", 100.0},
                 {"Enabled", enabled},
                 {"Hidden", false},
                 {"HistoryBrushStack", PlistArray{PlistDict{{"anything", 1}}}},
                 {"Identifier", identifier + "-ID"},
                 {"LayerIdentifier", identifier},
                 {"LayerUUID", identifier + "-UUID"},
                 {"MaskEnabled", false},
                 {"Name", identifier},
                 {"TextureScaleMode", 0}};
  if (!effects.empty()) dict["EffectsArray"] = std::move(effects);
  if (!subLayers.empty()) dict["SubLayersStates"] = std::move(subLayers);
  return dict;
}

}  // namespace

PlistValue luminarValue(double value) { return PlistDict{{"Value", value}}; }

PlistValue luminarToolLayer(const std::string& identifier, const std::vector<LuminarEffectSpec>& effects,
                            bool enabled) {
  PlistArray list;
  for (const auto& e : effects) {
    PlistDict params;
    // Records go in as given, without the Name that parameters adds, so a caller decides what a
    // record holds.
    for (const auto& [key, record] : e.parameters) params[key] = record;
    list.push_back(effect(e.identifier, std::move(params)));
  }
  return layer(identifier, std::move(list), {}, enabled);
}

// Blacks and whites, clarity and curves become children of DevelopAdjustmentSubLayer, which sits
// in DevelopAdjustmentLayer; the remaining layers are siblings of DevelopAdjustmentLayer under
// RootLayer. The develop layers are written even when the spec sets no develop values, while the
// other adjustments get a layer only if the spec fills them.
PlistValue luminarStatePlist(const LuminarStateSpec& recipe) {
  PlistArray developChildren;
  if (!recipe.blacksWhites.empty()) {
    developChildren.push_back(
        layer("BlacksWhitesEffectSubLayer", {effect("MIPLBlackWhiteEffect", parameters(recipe.blacksWhites))}));
  }
  if (recipe.clarity) {
    developChildren.push_back(
        layer("ClarityLayerSubLayer", {effect("MIPLClarityEffect", parameters({{"Clarity", *recipe.clarity}}))}));
  }
  if (!recipe.curves.empty()) {
    PlistDict curves;
    for (const auto& [key, numbers] : recipe.curves) {
      PlistArray list;
      for (const double n : numbers) list.push_back(n);
      // Curve records carry their numbers as optional data and have no Value. The channels share
      // one effect in one layer, so curveEnabled switches them together.
      curves[key] = PlistDict{{"OptionalDataType", 1}, {"OptionalData", list}};
    }
    developChildren.push_back(layer("CurveLayer", {effect("MIPLCurveEffect", curves)}, {}, recipe.curveEnabled));
  }
  const auto developEffect = effect(recipe.raw ? "MIPLRawDevelopCommonEffectID" : "MIPLDevelopCommonEffectID",
                                    parameters(recipe.develop), recipe.whiteBalancePreset);
  PlistArray rootChildren{
      layer("DevelopAdjustmentLayer", {}, {layer("DevelopAdjustmentSubLayer", {developEffect}, developChildren)})};
  if (!recipe.extendedColor.empty()) {
    PlistArray effects;
    // Each slider gets an effect of its own: Saturation 20 and Vibrance 10 give two effects in
    // this layer. A key that is neither of these falls to MIPLChannelsEffect, and two such keys
    // give two effects with that identifier.
    for (const auto& [key, value] : recipe.extendedColor) {
      const std::string id = key == "Saturation" ? "MIPLSaturationEffect"
                             : key == "Vibrance" ? "MIPLVibranceEffect"
                                                 : "MIPLChannelsEffect";
      effects.push_back(effect(id, parameters({{key, value}})));
    }
    rootChildren.push_back(layer("ExtendedColorAdjustmentLayer", effects));
  }
  if (!recipe.bwChannels.empty()) {
    rootChildren.push_back(layer("BWChannels_v1_Effect",
                                 {effect("MIPLBWChannels_v1_Effect", parameters(recipe.bwChannels))}, {},
                                 recipe.bwEnabled));
  }
  // The effect identifier is the layer's with MIPL in front: AIStructureEffect holds
  // MIPLAIStructureEffect.
  for (const auto& other : recipe.otherLayers)
    rootChildren.push_back(layer(other, {effect("MIPL" + other, PlistDict{})}));
  for (const auto& tool : recipe.toolLayers) rootChildren.push_back(tool);
  PlistDict root{{"kMPHistoryDictionaryOrientationKey", recipe.orientation},
                 {"Layers", PlistArray{layer("RootLayer", {}, rootChildren)}},
                 {"CreationInfo", PlistDict{{"Build", "4.3.3"}, {"Platform", "Mac"}, {"Version", "4.3.3"}}}};
  if (recipe.crop) {
    // The numbers are read by position without a bounds check, so the spec must give seven. For
    // example 300, 200, 4800, 3200, 6000, 4000, 0.05 is a 4800 by 3200 crop at 300, 200 of a 6000
    // by 4000 image, with rotation 0.05.
    const auto& c = *recipe.crop;
    root["CropDescription"] = PlistDict{{"aspectRatioHeight", 0.0}, {"aspectRatioWidht", 0.0}, {"cropRectX", c[0]},
                                        {"cropRectY", c[1]},        {"cropRectWidht", c[2]},   {"cropRectHeight", c[3]},
                                        {"imageSizeWidht", c[4]},   {"imageSizeHeight", c[5]}, {"rotation", c[6]},
                                        {"guidesType", 0}};
  }
  return root;
}

std::string writeLuminar4State(const std::string& catalogFolder, const std::string& guid,
                               const LuminarStateSpec& recipe) {
  const auto folder = std::filesystem::path(catalogFolder) / "History";
  std::filesystem::create_directories(folder);
  const auto path = folder / (guid + ".state");
  std::ofstream(path, std::ios::binary | std::ios::trunc) << platform::Plist::toXml(luminarStatePlist(recipe));
  return path.string();
}

namespace {

// Numbers layers parent first, then children in order; next is passed by reference so the count
// runs on across branches. With clarity as the one develop child, RootLayer is 0,
// DevelopAdjustmentLayer 1, DevelopAdjustmentSubLayer 2, ClarityLayerSubLayer 3, and the next root
// child 4. The value passed must be a dictionary, since dict() is dereferenced unchecked.
void markAILayers(PlistValue& layer, std::int64_t& next) {
  auto& dict = *layer.dict();
  dict["LocalAdjustment"] = false;
  dict["PlainIndex"] = next++;
  if (auto found = dict.find("SubLayersStates"); found != dict.end() && found->second.isArray())
    for (auto& child : *found->second.array()) markAILayers(child, next);
}

}  // namespace

PlistValue luminarAIStatePlist(const LuminarStateSpec& recipe) {
  auto root = luminarStatePlist(recipe);
  (*root.dict())["CreationInfo"] = PlistDict{{"Build", "1.5.5 (11071)"}, {"Platform", "Mac"}, {"Version", "1.5.5"}};
  std::int64_t next = 0;
  // Runs after the whole tree is built, so layers from toolLayers are marked and numbered too.
  for (auto& layer : *(*root.dict())["Layers"].array()) markAILayers(layer, next);
  return root;
}

std::string writeLuminarAIState(const std::string& catalogFolder, const std::string& guid,
                                const LuminarStateSpec& recipe) {
  const auto folder = std::filesystem::path(catalogFolder) / "History";
  std::filesystem::create_directories(folder);
  // The path is the same as in writeLuminar4State, so a second state written for one guid replaces
  // the first, whichever generation it is for.
  const auto path = folder / (guid + ".state");
  std::ofstream(path, std::ios::binary | std::ios::trunc) << platform::Plist::toXml(luminarAIStatePlist(recipe));
  return path.string();
}

std::vector<PlistValue> luminarAIToolLayers(const std::string& skyTexture, const std::string& objectTexture) {
  using kit::LayerStateIdentifier;
  using Kind = kit::LuminarToolField::Kind;
  std::vector<PlistValue> layers;
  // Plain values run 3.25, 4.75, 6.25 and on across the tools, so no two are equal and a value
  // read into the wrong field shows up. None of them equals the 10.0 of the switches, as the steps
  // go from 9.25 to 10.75.
  double next = 3.25;
  for (const auto& tool : kit::LuminarTools::shared().tools()) {
    // Luminar AI keeps its glow in the glow-Orton layer only.
    if (tool.layer == LayerStateIdentifier::GlowEffectAdjustmentLayer) continue;
    std::vector<LuminarEffectSpec> effects;
    // Effects are listed before their parameters, so one without parameters is still written, and
    // in the tool's own order.
    for (const auto& identifier : tool.effects) effects.push_back({identifier, {}});
    for (const auto& parameter : tool.parameters) {
      const auto& effect = parameter.effect.empty() ? tool.effects.front() : parameter.effect;
      // A parameter that names no effect belongs to the tool's first one. The search result is
      // used unchecked, so a named effect must be among tool.effects. The record is filed under
      // searchedKey, which is separate from the key used in its Name.
      auto& record = std::find_if(effects.begin(), effects.end(), [&](const auto& e) {
                       return e.identifier == effect;
                     })->parameters[std::string(parameter.searchedKey())];
      const auto* field = parameter.field ? tool.field(*parameter.field) : nullptr;
      PlistDict dict{{"Name", "Luminar's " + parameter.key}, {"OptionalDataType", 0}};
      // Tested before the field's kind, so a texture is stored as a path whatever field it maps
      // to. For /skies/dusk.jpg the file name entry is dusk.jpg.
      if (parameter.key == "Texture") {
        const std::string& path =
            tool.layer == LayerStateIdentifier::SkyReplacementAiAdjustmentLayer ? skyTexture : objectTexture;
        dict["OptionalDataType"] = 6;
        dict["Value"] = 0.0;
        dict["OptionalData"] =
            PlistDict{{"MPParameterOptionalDataOrigFileNameKey", std::filesystem::path(path).filename().string()},
                      {"MPParameterOptionalDataPathKey", path}};
      } else if (field && field->kind == Kind::switchValue) {
        dict["Value"] = 10.0;
      } else if (field && field->kind == Kind::list) {
        // A list record has its choices in place of a Value, and does not advance next.
        dict["DiscreteValues"] = PlistArray{"#1", "#2", "#3"};
        dict["Type"] = "Combobox";
      } else {
        dict["Value"] = next;
        next += 1.5;
      }
      record = std::move(dict);
    }
    layers.push_back(luminarToolLayer(std::string(kit::rawValue(tool.layer)), effects,
                                      tool.layer != LayerStateIdentifier::FilmGrainAdjustmentLayer));
  }
  return layers;
}

}  // namespace tremoline::tests
