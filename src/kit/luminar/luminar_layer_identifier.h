#pragma once

// The kinds of layer a Luminar edit state holds, by the identifier Luminar stores in a layer's
// "LayerIdentifier" (Luminar 4 and AI) or a tool entry's name (Neo). They key the Luminar-only
// adjustments a version carries beside the neutral ones.

#include <cstdint>
#include <optional>
#include <string_view>

namespace tremoline::kit {

enum class LayerStateIdentifier : std::uint8_t {
  DevelopAdjustmentLayer,
  DevelopAdjustmentSubLayer,
  ExtendedColorAdjustmentLayer,
  BlacksWhitesEffectSubLayer,
  LandscapeEnhancerAdjustmentLayer,
  BWChannelsAdjustmentLayer,
  LensCorrectionAdjustmentSubLayer,
  ClarityLayerSubLayer,
  CurveLayer,
  DenoiseLaplacianEffect,
  VignetteAdjustmentLayer,
  SunLightRaysAdjustmentLayer,
  DetailsEnhancerAdjustmentLayer,
  MateLookAdjustmentLayer,
  FilmGrainAdjustmentLayer,
  GlowEffectAdjustmentLayer,
  MysticalEffectAdjustmentLayer,
  DramaticEffectAdjustmentLayer,
  AdvancedContrastAdjustmentLayer,
  OrtonEffectAdjustmentLayer,
  HighKeyAdjustmentLayer,
  GlowOrtonEffectAdjustmentLayer,
  EnhanceAiAdjustmentLayer,
  StructureAiAdjustmentLayer,
  SkyReplacementAiAdjustmentLayer,
  SkinAiAdjustmentLayer,
  FaceAiAdjustmentLayer,
  AugmentedSkyAiAdjustmentLayer,
  NEO_DefaultEffectsRAW,
  NEO_DefaultEffects,
};

inline constexpr std::size_t kLayerStateIdentifierCount = 30;

/// Luminar's identifier of the layer ("FadeEffect" for the matte look).
std::string_view rawValue(LayerStateIdentifier identifier);
/// The identifier whose raw text this is, exactly (case-sensitive); none for any other text.
std::optional<LayerStateIdentifier> layerStateIdentifierFromRawValue(std::string_view text);
/// The tool's name as Luminar shows it; none for the develop layers and the Neo default effects.
std::optional<std::string_view> layerName(LayerStateIdentifier identifier);

/// Whether a layer is switched on, and whether a mask limits it.
struct LayerStatus {
  bool isEnabled = false;
  bool hasMask = false;
  bool operator==(const LayerStatus&) const = default;
};

}  // namespace tremoline::kit
