#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/imaging/cg_image.h"

namespace tremoline::core::imaging_detail {

/// ICC bytes of a standard profile made from its published primaries, white point and tone curve:
/// "sRGB", "DisplayP3", "AdobeRGB", "ProPhoto", "WideGamut", "CIERGB", "MelissaRGB", "XYZ", "Gray".
std::optional<std::vector<uint8_t>> standardProfileData(std::string_view name);

/// The colour model of ICC bytes; nullopt when lcms cannot open them.
std::optional<CGColorSpace::Model> profileModel(const std::vector<uint8_t>& icc);
/// The profile's description text (empty when it has none).
std::string profileDescription(const std::vector<uint8_t>& icc);

/// lcms rendering intents.
enum class Intent : uint32_t { perceptual = 0, relativeColorimetric = 1, saturation = 2, absoluteColorimetric = 3 };

/// Matches straight RGBA pixels between two profiles, alpha kept; nullopt when no transform can be made.
std::optional<std::vector<uint8_t>> matchRGBA(const std::vector<uint8_t>& rgba, const std::vector<uint8_t>& fromICC,
                                              const std::vector<uint8_t>& toICC, Intent intent);
/// Matches colour components (0-1) of one colour.
std::optional<std::vector<double>> matchComponents(const std::vector<double>& components, const CGColorSpace& from,
                                                   const CGColorSpace& to);

}  // namespace tremoline::core::imaging_detail
