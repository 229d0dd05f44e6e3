#include "support/kit/luminar/luminar_state_fixture.h"

#include <filesystem>
#include <fstream>

#include "platform/plist/plist.h"

namespace tremoline::tests {

using platform::PlistArray;
using platform::PlistDict;
using platform::PlistValue;

namespace {

PlistValue parameters(const std::map<std::string, double>& values) {
  PlistDict dict;
  for (const auto& [key, value] : values) dict[key] = PlistDict{{"Value", value}, {"Name", key}};
  return dict;
}

PlistValue effect(const std::string& identifier, PlistValue params, const std::string& preset = "") {
  return PlistDict{{"Identifier", identifier}, {"SelectedPresetId", preset}, {"Parameters", std::move(params)}};
}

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
    for (const auto& [key, record] : e.parameters) params[key] = record;
    list.push_back(effect(e.identifier, std::move(params)));
  }
  return layer(identifier, std::move(list), {}, enabled);
}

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
  for (const auto& other : recipe.otherLayers)
    rootChildren.push_back(layer(other, {effect("MIPL" + other, PlistDict{})}));
  for (const auto& tool : recipe.toolLayers) rootChildren.push_back(tool);
  PlistDict root{{"kMPHistoryDictionaryOrientationKey", recipe.orientation},
                 {"Layers", PlistArray{layer("RootLayer", {}, rootChildren)}},
                 {"CreationInfo", PlistDict{{"Build", "4.3.3"}, {"Platform", "Mac"}, {"Version", "4.3.3"}}}};
  if (recipe.crop) {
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

}  // namespace tremoline::tests
