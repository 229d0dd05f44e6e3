/*
 * Holds the channel weights of a colour mix in one record whose type tells which of them apply.
 * The three factories fill the weights for their type and derive the active flag from them; value
 * and setValue reach a single weight by colour, and description prints those belonging to the
 * type. Mixes are handed out as shared pointers, so a setValue through one holder is seen by the
 * others, and sameMix compares two such pointers by content.
 */
#include "kit/adjustments/color_mix.h"

#include "kit/adjustments/number_text.h"

namespace tremoline::kit {

using adjustments_detail::shortest;

std::int64_t rawValue(ColorMixType type) { return static_cast<std::int64_t>(type); }

std::optional<ColorMixType> colorMixTypeFromRawValue(std::int64_t raw) {
  // The range is checked before the cast, since an unlisted number would become an enum value that
  // no switch here handles. The upper bound has to grow with the enumeration.
  if (raw < 0 || raw > 2) return std::nullopt;
  return static_cast<ColorMixType>(raw);
}

std::string_view description(ColorMixType type) {
  switch (type) {
    case ColorMixType::RGBMix:
      return "RGB";
    case ColorMixType::FullColorMix:
      return "ROYGABPM";
    case ColorMixType::CaptureOneBWColorSensitivityMix:
      return "COBWCSM";
  }
  // Reached only by a value outside the enumeration. The switch has no default, which lets
  // compilers warn when a new enumerator is not handled.
  return "RGB";
}

std::string_view rawValue(ColorMixColor color) {
  switch (color) {
    case ColorMixColor::red:
      return "red";
    case ColorMixColor::orange:
      return "orange";
    case ColorMixColor::yellow:
      return "yellow";
    case ColorMixColor::green:
      return "green";
    case ColorMixColor::cyan:
      return "cyan";
    case ColorMixColor::blue:
      return "blue";
    case ColorMixColor::purple:
      return "purple";
    case ColorMixColor::magenta:
      return "magenta";
  }
  return "red";
}

const std::vector<ColorMixColor>& allColorMixColors() {
  // Built once on first use and alive until the program ends, so callers may keep the reference.
  static const std::vector<ColorMixColor> all = {ColorMixColor::red,    ColorMixColor::orange, ColorMixColor::yellow,
                                                 ColorMixColor::green,  ColorMixColor::cyan,   ColorMixColor::blue,
                                                 ColorMixColor::purple, ColorMixColor::magenta};
  return all;
}

// Searches by way of rawValue, so names are spelled in one place and both directions agree. The
// match is exact: "red" is found, "Red" is not. A colour left out of allColorMixColors could not
// be found either.
std::optional<ColorMixColor> colorMixColorFromRawValue(std::string_view raw) {
  for (auto color : allColorMixColors()) {
    if (rawValue(color) == raw) return color;
  }
  return std::nullopt;
}

ColorMix::ColorMix(CatalogType source, ColorMixType type) : source_(std::move(source)), type_(type) {}

namespace {
// A NaN counts as "not 0", as it does everywhere else in the adjustment tests.
bool nonZero(double value) { return value != 0; }
}  // namespace

std::shared_ptr<ColorMix> ColorMix::rgb(CatalogType source, double red, double green, double blue) {
  auto mix = std::make_shared<ColorMix>(std::move(source), ColorMixType::RGBMix);
  mix->redValue = red;
  mix->greenValue = green;
  mix->blueValue = blue;
  // Green counts too: a mix whose only weight is green is still a mix to transfer.
  mix->isActive = nonZero(red) || nonZero(green) || nonZero(blue);
  return mix;
}

std::shared_ptr<ColorMix> ColorMix::full(CatalogType source, double red, double orange, double yellow, double green,
                                         double cyan, double blue, double purple, double magenta) {
  auto mix = std::make_shared<ColorMix>(std::move(source), ColorMixType::FullColorMix);
  mix->redValue = red;
  mix->orangeValue = orange;
  mix->yellowValue = yellow;
  mix->greenValue = green;
  mix->cyanValue = cyan;
  mix->blueValue = blue;
  mix->purpleValue = purple;
  mix->magentaValue = magenta;
  mix->isActive = nonZero(red) || nonZero(orange) || nonZero(yellow) || nonZero(green) || nonZero(cyan) ||
                  nonZero(blue) || nonZero(purple) || nonZero(magenta);
  return mix;
}

// Cyan and magenta come before yellow here, while full takes yellow third. All weights are
// doubles, so the compiler will not notice swapped arguments.
std::shared_ptr<ColorMix> ColorMix::captureOne(CatalogType source, double red, double green, double blue, double cyan,
                                               double magenta, double yellow) {
  auto mix = std::make_shared<ColorMix>(std::move(source), ColorMixType::CaptureOneBWColorSensitivityMix);
  mix->redValue = red;
  mix->greenValue = green;
  mix->blueValue = blue;
  mix->cyanValue = cyan;
  mix->magentaValue = magenta;
  mix->yellowValue = yellow;
  // Only the six weights given are tested; orange and purple play no part in this type and keep
  // their initial values.
  mix->isActive =
      nonZero(red) || nonZero(green) || nonZero(blue) || nonZero(cyan) || nonZero(magenta) || nonZero(yellow);
  return mix;
}

// Returns the stored weight whatever the mix's type is, including colours the type does not use.
double ColorMix::value(ColorMixColor color) const {
  switch (color) {
    case ColorMixColor::red:
      return redValue;
    case ColorMixColor::orange:
      return orangeValue;
    case ColorMixColor::yellow:
      return yellowValue;
    case ColorMixColor::green:
      return greenValue;
    case ColorMixColor::cyan:
      return cyanValue;
    case ColorMixColor::blue:
      return blueValue;
    case ColorMixColor::purple:
      return purpleValue;
    case ColorMixColor::magenta:
      return magentaValue;
  }
  return 0;
}

void ColorMix::setValue(double value, ColorMixColor color) {
  switch (color) {
    case ColorMixColor::red:
      redValue = value;
      break;
    case ColorMixColor::orange:
      orangeValue = value;
      break;
    case ColorMixColor::yellow:
      yellowValue = value;
      break;
    case ColorMixColor::green:
      greenValue = value;
      break;
    case ColorMixColor::cyan:
      cyanValue = value;
      break;
    case ColorMixColor::blue:
      blueValue = value;
      break;
    case ColorMixColor::purple:
      purpleValue = value;
      break;
    case ColorMixColor::magenta:
      magentaValue = value;
      break;
  }
  // The flag is raised here but not lowered: setting red to 20 and then to 0 leaves the mix
  // active.
  if (nonZero(value)) isActive = true;
}

std::string ColorMix::description() const {
  // The kit:: qualifier is needed because the member function of the same name hides the free one
  // inside this class.
  std::string text = "Source:" + source_.name() + " Type:" + std::string(kit::description(type_));
  auto add = [&text](std::string_view label, double value) { text += std::string(label) + shortest(value); };
  // Each branch prints its weights in the argument order of the matching factory; a weight the
  // type does not use is left out even if it was set.
  switch (type_) {
    case ColorMixType::RGBMix:
      add(" R=", redValue);
      add(" G=", greenValue);
      add(" B=", blueValue);
      break;
    case ColorMixType::FullColorMix:
      add(" R=", redValue);
      add(" O=", orangeValue);
      add(" Y=", yellowValue);
      add(" G=", greenValue);
      add(" C=", cyanValue);
      add(" B=", blueValue);
      add(" P=", purpleValue);
      add(" M=", magentaValue);
      break;
    case ColorMixType::CaptureOneBWColorSensitivityMix:
      add(" R=", redValue);
      add(" G=", greenValue);
      add(" B=", blueValue);
      add(" C=", cyanValue);
      add(" M=", magentaValue);
      add(" Y=", yellowValue);
      break;
  }
  return text;
}

// Weights are compared exactly, without tolerance, and the active flag counts too: two mixes with
// all weights 0 differ if one was raised to active by an earlier setValue. A NaN weight makes a
// mix unequal even to itself.
bool ColorMix::operator==(const ColorMix& other) const {
  return source_ == other.source_ && type_ == other.type_ && redValue == other.redValue &&
         orangeValue == other.orangeValue && yellowValue == other.yellowValue && greenValue == other.greenValue &&
         blueValue == other.blueValue && purpleValue == other.purpleValue && magentaValue == other.magentaValue &&
         cyanValue == other.cyanValue && isActive == other.isActive;
}

bool ColorMix::sameMix(const std::shared_ptr<ColorMix>& a, const std::shared_ptr<ColorMix>& b) {
  // Covers two null pointers as well as one shared mix, which therefore matches itself even with a
  // NaN weight. Past this line, a single null pointer gives false before anything is dereferenced.
  if (a == b) return true;
  return a && b && *a == *b;
}

std::string ApplePhotosColorMix::description() const {
  return "Source:" + source.name() + " Color:" + shortest(inputBlackAndWhite) + " Tone:" + shortest(offsetTone) +
         " Strength:" + shortest(offsetStrength) + " Gamma:" + shortest(offetNeutralGamma) +
         " Grain:" + shortest(offsetGrain);
}

}  // namespace tremoline::kit
