#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/model/catalog_type.h"

namespace tremoline::kit {

/// Which channels of a ColorMix are meaningful.
enum class ColorMixType : std::int64_t {
  RGBMix = 0,
  FullColorMix = 1,
  CaptureOneBWColorSensitivityMix = 2,
};
std::int64_t rawValue(ColorMixType type);
/// No value for any integer but 0, 1 and 2.
std::optional<ColorMixType> colorMixTypeFromRawValue(std::int64_t raw);
/// "RGB", "ROYGABPM", "COBWCSM".
std::string_view description(ColorMixType type);

/// The eight hues of a colour mix.
enum class ColorMixColor { red, orange, yellow, green, cyan, blue, purple, magenta };
/// The case name ("cyan").
std::string_view rawValue(ColorMixColor color);
/// Exact, case-sensitive; "aqua" gives no value.
std::optional<ColorMixColor> colorMixColorFromRawValue(std::string_view raw);
/// red, orange, yellow, green, cyan, blue, purple, magenta.
const std::vector<ColorMixColor>& allColorMixColors();

/// Per-hue values of a black-and-white or HSL mix, in one eight-channel form. Shared by reference:
/// copies of an adjustment hold the same mix object.
class ColorMix {
 public:
  /// All channels 0, inactive.
  ColorMix(CatalogType source, ColorMixType type);
  /// An RGB mix; active when any channel is not 0.
  static std::shared_ptr<ColorMix> rgb(CatalogType source, double red, double green, double blue);
  /// A full eight-hue mix; active when any hue is not 0.
  static std::shared_ptr<ColorMix> full(CatalogType source, double red, double orange, double yellow, double green,
                                        double cyan, double blue, double purple, double magenta);
  /// Capture One's six-channel black-and-white sensitivity; active when any channel is not 0.
  static std::shared_ptr<ColorMix> captureOne(CatalogType source, double red, double green, double blue, double cyan,
                                              double magenta, double yellow);

  const CatalogType& source() const { return source_; }
  ColorMixType type() const { return type_; }

  double redValue = 0;
  double orangeValue = 0;
  double yellowValue = 0;
  double greenValue = 0;
  double blueValue = 0;
  double purpleValue = 0;
  double magentaValue = 0;
  double cyanValue = 0;
  bool isActive = false;

  /// Lightroom's name for the cyan channel.
  double aquaValue() const { return cyanValue; }
  /// The channel of a hue.
  double value(ColorMixColor color) const;
  /// Stores the value in its channel whatever the type; a non-zero value (NaN included) makes the
  /// mix active, and nothing makes it inactive again.
  void setValue(double value, ColorMixColor color);

  /// "Source:<name> Type:<type>" then the channels the type uses (" R=0.3 G=0.59 B=0.11").
  std::string description() const;

  /// Same source, type, channel values and activity.
  bool operator==(const ColorMix& other) const;
  /// Both absent, or both present with equal values.
  static bool sameMix(const std::shared_ptr<ColorMix>& a, const std::shared_ptr<ColorMix>& b);

 private:
  CatalogType source_;
  ColorMixType type_;
};

/// Apple Photos' black-and-white look parameters.
struct ApplePhotosColorMix {
  CatalogType source;
  double offsetTone = 0;
  double offsetGrain = 0;
  double offsetStrength = 0;
  double offetNeutralGamma = 0;  // spelled as Apple Photos stores it
  double inputBlackAndWhite = 0;

  /// "Source:<name> Color:.. Tone:.. Strength:.. Gamma:.. Grain:..".
  std::string description() const;
  bool operator==(const ApplePhotosColorMix&) const = default;
};

}  // namespace tremoline::kit
