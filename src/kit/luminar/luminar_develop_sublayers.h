#pragma once

// The vocabularies of the develop layer's black-and-white and colour sub-layers: their channels,
// parameter keys, slider gradients and tab groups, as our writer builds them and Luminar shows them.

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kit/luminar/luminar_effect_records.h"

namespace tremoline::kit {

/// The black-and-white channel mixer ("BWChannels_v1_Effect").
struct BWChannelsAdjustmentSubLayer {
  enum class BWChannelColors { Red, Yellow, Green, Cyan, Blue, Violet };
  /// Keys in case order: "Apply", then the luminance sliders "lBlue" to "lYellow", then the
  /// saturation sliders "sBlue" to "sYellow".
  enum class Parameter {
    Apply,
    lBlue,
    lCyan,
    lGreen,
    lRed,
    lViolet,
    lYellow,
    sBlue,
    sCyan,
    sGreen,
    sRed,
    sViolet,
    sYellow
  };
  enum class Component { Saturation, Luminance };

  static const std::vector<BWChannelColors>& allColors();
  static const std::vector<Parameter>& allParameters();
  static std::string_view rawValue(BWChannelColors color);
  static std::optional<BWChannelColors> color(std::string_view rawValue);
  static std::string_view rawValue(Component component);
  /// The colour at the bright end of the channel's sliders.
  static std::string_view channelColorText(BWChannelColors color);
  /// "#404243" to the channel's colour, without an index.
  static LuminarGradient gradient(BWChannelColors color);
  /// The prefix ("l" or "s") followed by the channel's raw text.
  static std::string key(BWChannelColors color, std::string_view prefix);
  static std::string_view parameterKey(Parameter parameter);
  static std::optional<Parameter> parameter(std::string_view key);
  /// The channel a slider belongs to; none for "Apply".
  static std::optional<BWChannelColors> channelColor(Parameter parameter);
  /// Whether the slider is one of the six saturation sliders.
  static bool isSaturation(Parameter parameter);
};

/// The colour tools ("ExtendedColorAdjustmentLayer"), of which the HSL mixer has eight channels.
struct ExtendedColorAdjustmentSubLayer {
  enum class ColorChannelColors { Red, Orange, Yellow, Green, Aqua, Blue, Purple, Magenta };
  enum class ColorChannelComponent { Hue, Saturation, Luminance };

  static const std::vector<ColorChannelColors>& allColors();
  static const std::vector<ColorChannelComponent>& allComponents();
  static std::string_view rawValue(ColorChannelColors color);
  static std::optional<ColorChannelColors> color(std::string_view rawValue);
  /// The colour of the channel's tab.
  static std::string_view tabColor(ColorChannelColors color);
  static std::string_view rawValue(ColorChannelComponent component);
  /// "h", "s" or "l".
  static std::string_view keyPrefix(ColorChannelComponent component);
  /// The hue, saturation and luminance keys of a channel, in that order ("hRed", "sRed", "lRed").
  static std::array<std::string, 3> channelParameterKeys(ColorChannelColors color);
  /// The channel's tab in the HSL mixer; only Red's is selected by default.
  static LuminarEffectTabGroup tabGroup(ColorChannelColors color);
};

/// The gradients of the HSL sliders by channel and component, each without an index. A slider
/// missing here takes the neutral colours.
const std::map<std::pair<ExtendedColorAdjustmentSubLayer::ColorChannelColors,
                         ExtendedColorAdjustmentSubLayer::ColorChannelComponent>,
               LuminarGradient>&
colorChannelGradients();

}  // namespace tremoline::kit
