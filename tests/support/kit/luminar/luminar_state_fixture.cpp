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

PlistValue luminarStatePlist(const LuminarStateSpec& spec) {
  PlistArray developChildren;
  if (!spec.blacksWhites.empty()) {
    developChildren.push_back(
        layer("BlacksWhitesEffectSubLayer", {effect("MIPLBlackWhiteEffect", parameters(spec.blacksWhites))}));
  }
  if (spec.clarity) {
    developChildren.push_back(
        layer("ClarityLayerSubLayer", {effect("MIPLClarityEffect", parameters({{"Clarity", *spec.clarity}}))}));
  }
  if (!spec.curves.empty()) {
    PlistDict curves;
    for (const auto& [key, numbers] : spec.curves) {
      PlistArray list;
      for (const double n : numbers) list.push_back(n);
      curves[key] = PlistDict{{"OptionalDataType", 1}, {"OptionalData", list}};
    }
    developChildren.push_back(layer("CurveLayer", {effect("MIPLCurveEffect", curves)}, {}, spec.curveEnabled));
  }
  const auto developEffect = effect(spec.raw ? "MIPLRawDevelopCommonEffectID" : "MIPLDevelopCommonEffectID",
                                    parameters(spec.develop), spec.whiteBalancePreset);
  PlistArray rootChildren{
      layer("DevelopAdjustmentLayer", {}, {layer("DevelopAdjustmentSubLayer", {developEffect}, developChildren)})};
  if (!spec.extendedColor.empty()) {
    PlistArray effects;
    for (const auto& [key, value] : spec.extendedColor) {
      const std::string id = key == "Saturation" ? "MIPLSaturationEffect"
                             : key == "Vibrance" ? "MIPLVibranceEffect"
                                                 : "MIPLChannelsEffect";
      effects.push_back(effect(id, parameters({{key, value}})));
    }
    rootChildren.push_back(layer("ExtendedColorAdjustmentLayer", effects));
  }
  if (!spec.bwChannels.empty()) {
    rootChildren.push_back(layer(
        "BWChannels_v1_Effect", {effect("MIPLBWChannels_v1_Effect", parameters(spec.bwChannels))}, {}, spec.bwEnabled));
  }
  for (const auto& other : spec.otherLayers)
    rootChildren.push_back(layer(other, {effect("MIPL" + other, PlistDict{})}));
  PlistDict root{{"kMPHistoryDictionaryOrientationKey", spec.orientation},
                 {"Layers", PlistArray{layer("RootLayer", {}, rootChildren)}},
                 {"CreationInfo", PlistDict{{"Build", "4.3.3"}, {"Platform", "Mac"}, {"Version", "4.3.3"}}}};
  if (spec.crop) {
    const auto& c = *spec.crop;
    root["CropDescription"] = PlistDict{{"aspectRatioHeight", 0.0}, {"aspectRatioWidht", 0.0}, {"cropRectX", c[0]},
                                        {"cropRectY", c[1]},        {"cropRectWidht", c[2]},   {"cropRectHeight", c[3]},
                                        {"imageSizeWidht", c[4]},   {"imageSizeHeight", c[5]}, {"rotation", c[6]},
                                        {"guidesType", 0}};
  }
  return root;
}

std::string writeLuminar4State(const std::string& catalogFolder, const std::string& guid,
                               const LuminarStateSpec& spec) {
  const auto folder = std::filesystem::path(catalogFolder) / "History";
  std::filesystem::create_directories(folder);
  const auto path = folder / (guid + ".state");
  std::ofstream(path, std::ios::binary | std::ios::trunc) << platform::Plist::toXml(luminarStatePlist(spec));
  return path.string();
}

}  // namespace tremoline::tests
