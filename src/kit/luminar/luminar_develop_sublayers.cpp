/*
 * Turns the channels, sliders and components of the two develop sub-layers into the texts,
 * colours, keys and gradients of a Luminar state, and finds channels and black-and-white
 * parameters again from their texts. Constant tables carry the data: an enum value is cast to an
 * integer and used as a row index, while a text is found by walking the rows. The lists of
 * channels and parameters are filled from those tables, so table order is also list order. The HSL
 * gradients sit in a map that is built on first use and shared afterwards.
 */
#include "kit/luminar/luminar_develop_sublayers.h"

namespace tremoline::kit {
namespace {

using BW = BWChannelsAdjustmentSubLayer;
using EC = ExtendedColorAdjustmentSubLayer;

// raw is both the text that color() matches and the tail of what key() builds, so changing it
// changes both directions.
struct BWChannelRow {
  BW::BWChannelColors color;
  const char* raw;
  const char* colorText;
};
// Rows stand in enumerator order because rowOf() indexes by the enumerator's number: Cyan is 3 and
// so must be row 3, counted from zero. A misplaced row would give one channel another's text and
// colour without any error.
constexpr BWChannelRow kBWChannels[] = {
    {BW::BWChannelColors::Red, "Red", "#ff0000"},     {BW::BWChannelColors::Yellow, "Yellow", "#fcff00"},
    {BW::BWChannelColors::Green, "Green", "#00ff10"}, {BW::BWChannelColors::Cyan, "Cyan", "#00fff6"},
    {BW::BWChannelColors::Blue, "Blue", "#004dff"},   {BW::BWChannelColors::Violet, "Violet", "#ff00c3"}};

// channel is empty where a parameter belongs to no channel, which is how Apply is told from the
// sliders.
struct BWParameterRow {
  BW::Parameter parameter;
  const char* key;
  std::optional<BW::BWChannelColors> channel;
};
// The same indexing rule holds here: lBlue is 1 and sBlue is 7. Within the l and s blocks the
// channels run alphabetically, unlike in kBWChannels, so the channel is stored in the row and
// can't be worked out from the position.
const BWParameterRow kBWParameters[] = {{BW::Parameter::Apply, "Apply", std::nullopt},
                                        {BW::Parameter::lBlue, "lBlue", BW::BWChannelColors::Blue},
                                        {BW::Parameter::lCyan, "lCyan", BW::BWChannelColors::Cyan},
                                        {BW::Parameter::lGreen, "lGreen", BW::BWChannelColors::Green},
                                        {BW::Parameter::lRed, "lRed", BW::BWChannelColors::Red},
                                        {BW::Parameter::lViolet, "lViolet", BW::BWChannelColors::Violet},
                                        {BW::Parameter::lYellow, "lYellow", BW::BWChannelColors::Yellow},
                                        {BW::Parameter::sBlue, "sBlue", BW::BWChannelColors::Blue},
                                        {BW::Parameter::sCyan, "sCyan", BW::BWChannelColors::Cyan},
                                        {BW::Parameter::sGreen, "sGreen", BW::BWChannelColors::Green},
                                        {BW::Parameter::sRed, "sRed", BW::BWChannelColors::Red},
                                        {BW::Parameter::sViolet, "sViolet", BW::BWChannelColors::Violet},
                                        {BW::Parameter::sYellow, "sYellow", BW::BWChannelColors::Yellow}};

// raw is joined to "h", "s" or "l" to form parameter keys. tab colours the channel's tab and is
// independent of the slider gradients further down.
struct ColorChannelRow {
  EC::ColorChannelColors color;
  const char* raw;
  const char* tab;
};
// Indexed by enumerator as well, from Red at 0 to Magenta at 7.
constexpr ColorChannelRow kColorChannels[] = {
    {EC::ColorChannelColors::Red, "Red", "#d45144"},       {EC::ColorChannelColors::Orange, "Orange", "#e7a359"},
    {EC::ColorChannelColors::Yellow, "Yellow", "#c2c24d"}, {EC::ColorChannelColors::Green, "Green", "#65bc67"},
    {EC::ColorChannelColors::Aqua, "Aqua", "#2dbfbf"},     {EC::ColorChannelColors::Blue, "Blue", "#4775e1"},
    {EC::ColorChannelColors::Purple, "Purple", "#8f68ff"}, {EC::ColorChannelColors::Magenta, "Magenta", "#c25890"}};

// These three lookups do no bounds check, so they need a declared enumerator; another number cast
// to the enum would read outside the table. A new enumerator needs a row at the matching position.
const BWChannelRow& rowOf(BW::BWChannelColors color) { return kBWChannels[static_cast<int>(color)]; }
const BWParameterRow& rowOf(BW::Parameter parameter) { return kBWParameters[static_cast<int>(parameter)]; }
const ColorChannelRow& rowOf(EC::ColorChannelColors color) { return kColorChannels[static_cast<int>(color)]; }

}  // namespace

// The list is filled on the first call and kept in a function-local static, so the returned
// reference stays valid until the program ends.
const std::vector<BW::BWChannelColors>& BW::allColors() {
  static const std::vector<BWChannelColors> colors = [] {
    std::vector<BWChannelColors> all;
    for (const auto& row : kBWChannels) all.push_back(row.color);
    return all;
  }();
  return colors;
}

const std::vector<BW::Parameter>& BW::allParameters() {
  static const std::vector<Parameter> parameters = [] {
    std::vector<Parameter> all;
    for (const auto& row : kBWParameters) all.push_back(row.parameter);
    return all;
  }();
  return parameters;
}

std::string_view BW::rawValue(BWChannelColors color) { return rowOf(color).raw; }

// The match is exact and case-sensitive: "Blue" is found, while "blue" gives nullopt.
std::optional<BW::BWChannelColors> BW::color(std::string_view rawValue) {
  for (const auto& row : kBWChannels)
    if (rawValue == row.raw) return row.color;
  return std::nullopt;
}

std::string_view BW::rawValue(Component component) {
  return component == Component::Saturation ? "Saturation" : "Luminance";
}

std::string_view BW::channelColorText(BWChannelColors color) { return rowOf(color).colorText; }

// For Blue this gives "#404243" and "#004dff". The view is copied into a std::string because the
// gradient owns its colours.
LuminarGradient BW::gradient(BWChannelColors color) {
  return LuminarGradient{std::nullopt, {"#404243", std::string(channelColorText(color))}};
}

// The prefix is not checked. With "s" and Blue the result is "sBlue", which parameter()
// recognises; a prefix other than "l" or "s" yields a text that is in no row.
std::string BW::key(BWChannelColors color, std::string_view prefix) {
  return std::string(prefix) + std::string(rawValue(color));
}

std::string_view BW::parameterKey(Parameter parameter) { return rowOf(parameter).key; }

// The inverse of parameterKey(); a key outside the table gives nullopt, so callers must test the
// result.
std::optional<BW::Parameter> BW::parameter(std::string_view key) {
  for (const auto& row : kBWParameters)
    if (key == row.key) return row.parameter;
  return std::nullopt;
}

std::optional<BW::BWChannelColors> BW::channelColor(Parameter parameter) { return rowOf(parameter).channel; }

// Decided by the first letter of the key: "sRed" counts, "lRed" and "Apply" do not. front() needs
// a non-empty text, which holds for the keys in the table. A new key beginning with a small "s"
// would count as saturation too.
bool BW::isSaturation(Parameter parameter) { return parameterKey(parameter).front() == 's'; }

const std::vector<EC::ColorChannelColors>& EC::allColors() {
  static const std::vector<ColorChannelColors> colors = [] {
    std::vector<ColorChannelColors> all;
    for (const auto& row : kColorChannels) all.push_back(row.color);
    return all;
  }();
  return colors;
}

const std::vector<EC::ColorChannelComponent>& EC::allComponents() {
  static const std::vector<ColorChannelComponent> components{
      ColorChannelComponent::Hue, ColorChannelComponent::Saturation, ColorChannelComponent::Luminance};
  return components;
}

std::string_view EC::rawValue(ColorChannelColors color) { return rowOf(color).raw; }

std::optional<EC::ColorChannelColors> EC::color(std::string_view rawValue) {
  for (const auto& row : kColorChannels)
    if (rawValue == row.raw) return row.color;
  return std::nullopt;
}

std::string_view EC::tabColor(ColorChannelColors color) { return rowOf(color).tab; }

// Luminance leaves the switch by break and gets its text from the final return, so the function
// returns a value on every path.
std::string_view EC::rawValue(ColorChannelComponent component) {
  switch (component) {
    case ColorChannelComponent::Hue:
      return "Hue";
    case ColorChannelComponent::Saturation:
      return "Saturation";
    case ColorChannelComponent::Luminance:
      break;
  }
  return "Luminance";
}

std::string_view EC::keyPrefix(ColorChannelComponent component) {
  switch (component) {
    case ColorChannelComponent::Hue:
      return "h";
    case ColorChannelComponent::Saturation:
      return "s";
    case ColorChannelComponent::Luminance:
      break;
  }
  return "l";
}

// tabGroup() copies this order into the tab's parameter list, so reordering the array would
// reorder that list as well.
std::array<std::string, 3> EC::channelParameterKeys(ColorChannelColors color) {
  const std::string raw(rawValue(color));
  return {std::string(keyPrefix(ColorChannelComponent::Hue)) + raw,
          std::string(keyPrefix(ColorChannelComponent::Saturation)) + raw,
          std::string(keyPrefix(ColorChannelComponent::Luminance)) + raw};
}

LuminarEffectTabGroup EC::tabGroup(ColorChannelColors color) {
  const auto keys = channelParameterKeys(color);
  LuminarEffectTabGroup group;
  group.Color = std::string(tabColor(color));
  group.Name = std::string(rawValue(color));
  group.Parameters.assign(keys.begin(), keys.end());
  // Other channels leave the field unset instead of false, and the encoder then writes no
  // "SelectedByDefault" key for them.
  if (color == ColorChannelColors::Red) group.SelectedByDefault = true;
  return group;
}

// Keyed by the pair of channel and component: eight channels with three components each make 24
// entries.
const std::map<std::pair<EC::ColorChannelColors, EC::ColorChannelComponent>, LuminarGradient>& colorChannelGradients() {
  using C = EC::ColorChannelColors;
  using K = EC::ColorChannelComponent;
  // Holds the three colour lists of one channel in the order of the initialisers below: hue,
  // saturation, luminance. Swapping two lists would still compile and would show the wrong
  // gradient.
  struct Row {
    C color;
    std::vector<std::string> hue, saturation, luminance;
  };
  static const auto table = [] {
    // The letter case of each colour is Luminar's own, mixed as it is.
    const Row rows[] = {{C::Red,
                         {"#98376b", "#983736", "#996738"},
                         {"#3F3F3F", "#674141", "#ae2121"},
                         {"#1C1C1C", "#ae2121", "#ba8b8b"}},
                        {C::Orange,
                         {"#996137", "#9b8e3b", "#77993b"},
                         {"#3F3F3F", "#695239", "#B0691C"},
                         {"#1C1C1C", "#B0691C", "#B9AC9E"}},
                        {C::Yellow,
                         {"#8c993b", "#41993c", "#3d9a8a"},
                         {"#3F3F3F", "#696843", "#CAB820"},
                         {"#1C1C1C", "#b6b42a", "#bbba93"}},
                        {C::Green,
                         {"#56993b", "#3d988d", "#324199"},
                         {"#3F3F3F", "#435E46", "#177F21"},
                         {"#1C1C1C", "#187f21", "#81aa85"}},
                        {C::Aqua,
                         {"#6d967d", "#20a298", "#4c7f9a"},
                         {"#3F3F3F", "#3A5151", "#008b89"},
                         {"#1C1C1C", "#008b89", "#8dacab"}},
                        {C::Blue,
                         {"#497178", "#3c7ab2", "#75608d"},
                         {"#3F3F3F", "#3E4256", "#243EC1"},
                         {"#1C1C1C", "#243ec0", "#9da3c1"}},
                        {C::Purple,
                         {"#353173", "#953a97", "#983655"},
                         {"#3F3F3F", "#483941", "#813E65"},
                         {"#1C1C1C", "#813e65", "#a38396"}},
                        {C::Magenta,
                         {"#643e6b", "#9a3851", "#c02923"},
                         {"#3F3F3F", "#4D383E", "#892341"},
                         {"#1C1C1C", "#892341", "#B0859E"}}};
    std::map<std::pair<C, K>, LuminarGradient> gradients;
    for (const auto& row : rows) {
      // rawDefColorIdx stays empty, so encoding these gradients writes their colours without
      // "RAWDefColorIdx".
      gradients[{row.color, K::Hue}] = LuminarGradient{std::nullopt, row.hue};
      gradients[{row.color, K::Saturation}] = LuminarGradient{std::nullopt, row.saturation};
      gradients[{row.color, K::Luminance}] = LuminarGradient{std::nullopt, row.luminance};
    }
    return gradients;
  }();
  return table;
}

}  // namespace tremoline::kit
