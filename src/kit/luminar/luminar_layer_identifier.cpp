/*
 * Translates between layer identifiers, the raw text stored for them and their display names, all
 * from one constant table. The enumerator's number is the table index, so both forward lookups
 * index directly, while the reverse lookup scans the raw texts. Inserting or moving an enumerator
 * therefore means the same change in the table and its count.
 */
#include "kit/luminar/luminar_layer_identifier.h"

#include <array>

namespace tremoline::kit {

namespace {

// Both views point at string literals, so callers may keep them for the life of the program.
struct LayerText {
  std::string_view raw;
  // Not unique: "Glow" stands in two rows, so a name can't be mapped back to one identifier.
  std::string_view name;
};

// In the order of the enumeration; an empty name is none.
constexpr std::array<LayerText, kLayerStateIdentifierCount> kLayers{{
    {"DevelopAdjustmentLayer", ""},
    {"DevelopAdjustmentSubLayer", ""},
    {"ExtendedColorAdjustmentLayer", ""},
    {"BlacksWhitesEffectSubLayer", ""},
    {"LandscapeEnhancerAdjustmentLayer", "Landscape"},
    {"BWChannels_v1_Effect", "Black & White"},
    {"LensCorrectionAdjustmentSubLayer", "Optics"},
    {"ClarityLayerSubLayer", "Clarity"},
    {"CurveLayer", "Curves"},
    {"DenoiseLaplacianEffect", "Denoise"},
    {"VignetteAdjustmentLayer", "Vignette"},
    {"SunLightRaysAdjustmentLayer", "Sunrays"},
    {"DetailsEnhancerAdjustmentLayer", "Details Enhancer"},
    {"FadeEffect", "Matte Look"},
    {"GrainNewAdjustmentLayer", "Film Grain"},
    {"GlowNewAdjustmentLayer", "Glow"},
    {"ImageRadianceAdjustmentLayer", "Mystical"},
    {"ComplexBleachAdjustmentLayer", "Dramatic"},
    {"ProContrastAdjustmentLayer", "Supercontrast"},
    {"OrtonEffectAdjustmentLayer", "Orton Effect"},
    {"HighKeyAdjustmentLayer", "High Key"},
    {"GlowOrtonAdjustmentLayer", "Glow"},
    {"AIEnhanceAdjustmentLayer", "Enhance AI"},
    {"AIStructureEffect", "Structure AI"},
    {"SkyReplacementAdjustmentLayer", "Sky AI"},
    {"SkinSoftenerNNEffect", "Skin AI"},
    {"FaceEnhancerEffect", "Face AI"},
    {"AugmentedSkyEffect", "Augmented Sky AI"},
    {"DefaultEffectsRAW", "Develop (RAW)"},
    {"DefaultEffects", ""},
}};

}  // namespace

std::string_view rawValue(LayerStateIdentifier identifier) {
  // A number outside the table makes at() throw std::out_of_range.
  return kLayers.at(static_cast<std::size_t>(identifier)).raw;
}

std::optional<LayerStateIdentifier> layerStateIdentifierFromRawValue(std::string_view text) {
  for (std::size_t i = 0; i < kLayers.size(); ++i) {
    // The position becomes the enumerator: "FadeEffect" matches at 13, which is
    // MateLookAdjustmentLayer.
    if (kLayers[i].raw == text) return static_cast<LayerStateIdentifier>(i);
  }
  return std::nullopt;
}

std::optional<std::string_view> layerName(LayerStateIdentifier identifier) {
  const auto name = kLayers.at(static_cast<std::size_t>(identifier)).name;
  if (name.empty()) return std::nullopt;
  return name;
}

}  // namespace tremoline::kit
