#pragma once

// The presentation records Luminar keeps beside an effect's parameters (parameter groups, tab
// groups, presets) and the colour ramp drawn under a slider, as Luminar 4 and AI states hold them.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tremoline::kit {

/// The entries of a texture parameter's map (skies, Luminar Neo's textures): the file's own name,
/// Luminar's name for its copy in the catalog, and the path a reader finds the texture at.
inline constexpr const char* kLuminarTextureNameKey = "MPParameterOptionalDataOrigFileNameKey";
inline constexpr const char* kLuminarTextureCachedNameKey = "MPCachedFileNameOptionalDataKey";
inline constexpr const char* kLuminarTexturePathKey = "MPParameterOptionalDataPathKey";

/// The colour ramp under a slider: "#" and six hexadecimal digits each, stored under "Default".
struct LuminarGradient {
  std::optional<std::int64_t> rawDefColorIdx;
  std::vector<std::string> colors;
  bool operator==(const LuminarGradient&) const = default;

  /// Sliders without a colour meaning.
  static const std::vector<std::string>& neutralColors();
  static const std::vector<std::string>& temperatureColors();
  static const std::vector<std::string>& tintColors();
  static const std::vector<std::string>& saturationColors();
  /// A closed hue wheel: the last colour repeats the first.
  static const std::vector<std::string>& hueColors();
};

struct LuminarEffectParameterGroup {
  std::vector<std::string> Parameters;
  bool operator==(const LuminarEffectParameterGroup&) const = default;
};

struct LuminarEffectTabGroup {
  std::optional<std::string> Color;
  std::string Name;
  std::vector<std::string> Parameters;
  std::optional<bool> SelectedByDefault;
  bool operator==(const LuminarEffectTabGroup&) const = default;
};

struct LuminarEffectTabGroupList {
  std::string Identifier;
  std::vector<LuminarEffectTabGroup> TabGroups;
  bool operator==(const LuminarEffectTabGroupList&) const = default;
};

struct LuminarEffectPresetParameter {
  double Value = 0;
  bool operator==(const LuminarEffectPresetParameter&) const = default;
};

struct LuminarEffectPreset {
  std::string Name;
  std::optional<std::map<std::string, LuminarEffectPresetParameter>> Parameters;
  bool operator==(const LuminarEffectPreset&) const = default;
};

}  // namespace tremoline::kit
