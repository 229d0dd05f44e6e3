#pragma once

// The pieces of a written edit state that Luminar 4 and Luminar AI share: layer records, the
// develop effect, the develop layer's inner sub-layers, the colour and black-and-white effects,
// and the property-list forms our writer stores.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kit/adjustments/photo_development_adjustment.h"
#include "kit/luminar/luminar4_state.h"
#include "platform/plist/plist_value.h"

namespace tremoline::kit {

class ImageAdjustmentStack;
class MLModelContext;
struct CCT;

namespace luminar_detail {

/// A parameter holding a value and nothing else.
LuminarEffectParameter slider(double value);
/// A slider drawn over a colour ramp (no index), its value not filled in.
LuminarEffectParameter colorSlider(double value, const std::vector<std::string>& colors);
LuminarEffect effect(std::string identifier, std::map<std::string, LuminarEffectParameter> parameters = {},
                     std::string preset = {});
/// A layer with fresh identifiers, shown at full strength, unmasked.
LuminarLayerState layer(std::string name, std::optional<std::string> identifier, const std::string& canvas);
/// "{width, height}" of the stack's oriented size, rounded.
std::string canvasText(const ImageAdjustmentStack& stack);
/// Present and not zero; NaN counts as set.
bool isSet(const std::optional<double>& value);

// With `models`, the values of the builders below are the pair's predictions; a setting whose model
// gives none, or fails, keeps its neutral value.

/// The develop effect of the "Light" sub-layer: tone and white balance. A raw file's sliders are
/// placed around the master's as-shot white balance `cct` where there is one.
LuminarEffect developEffect(const ImageAdjustmentStack& stack, const std::optional<PhotoDevelopmentAdjustment>& develop,
                            const MLModelContext* models = nullptr, const CCT* cct = nullptr);
/// The sub-layers inside "Light": blacks and whites, clarity, curves.
std::vector<LuminarLayerState> lightSubLayers(const std::optional<PhotoDevelopmentAdjustment>& develop,
                                              const std::string& canvas, const MLModelContext* models = nullptr);
/// The five effects of the colour layer.
std::vector<LuminarEffect> extendedColorEffects(const PhotoDevelopmentAdjustment& develop);
/// Whether the edit calls for the black-and-white layer: a mix of its own, Photos' black and white,
/// or one without any mix (a Camera Raw sidecar's).
bool hasBlackAndWhiteLayer(const PhotoDevelopmentAdjustment& develop);
/// The effect of the black-and-white layer.
LuminarEffect bwChannelsEffect(const PhotoDevelopmentAdjustment& develop, const MLModelContext* models = nullptr);

/// The dictionary of a crop description.
platform::PlistValue cropPlist(const LuminarStateCropInfo& crop);
/// The XML text of a document; throws LuminarError naming `what`.
std::string xmlOf(const platform::PlistValue& value, const std::string& what);

}  // namespace luminar_detail
}  // namespace tremoline::kit
