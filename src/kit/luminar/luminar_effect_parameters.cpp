// The parameters whose presentation data our writer supplies itself: white balance, exposure,
// contrast, the channel mixers, Remove Color Cast's method and the sky images.

#include <algorithm>
#include <charconv>
#include <cmath>

#include "kit/luminar/luminar4_state.h"
#include "kit/luminar/luminar_native_adjustments.h"
#include "kit/metadata/raw/cct.h"
#include "kit/support/kesp_catalog_kit_module.h"

namespace tremoline::kit {
namespace {

// The ends of Luminar's logarithmic temperature slider, in kelvin.
constexpr double kSliderCoolest = 2000;
// Both ends also enter the formula below, where the literal 27000 is their sum; changing one end
// means changing that literal too.
constexpr double kSliderWarmest = 25000;
constexpr std::int64_t kNonlinearDefault = 6500;

// Starting point for the parameters built here. Type 0 makes the encoder write "OptionalDataType"
// but no "OptionalData"; the remaining fields stay unset and their keys are left out.
LuminarEffectParameter plain(double value) {
  LuminarEffectParameter p;
  p.optionalDataType = 0;
  p.value = value;
  return p;
}

// Writes the shortest text that reads back as the same number, adding ".0" to a finite value that
// has neither point nor exponent: 5000 becomes "5000.0".
std::string numberText(double value) {
  char buffer[64];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  std::string text(buffer, end);
  if (std::isfinite(value) && text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

// The slider runs from −100 at 2000 K to +100 at 25000 K, logarithmically, with the as-shot
// temperature at 0. An as-shot temperature outside the open range (or no number) has no place on
// it: no normalized value, as without a white balance. A requested temperature beyond the ends is
// held at the nearer end, so the value is always a number between −100 and 100.
std::optional<double> normalizedTemperature(double temperature, double asShot) {
  // The comparison is negated so that a NaN as-shot value fails it too. The ends are excluded
  // because one of the differences in the divisor below would become zero there.
  if (!(asShot > kSliderCoolest && asShot < kSliderWarmest) || std::isnan(temperature)) return std::nullopt;
  const double c = std::clamp(temperature, kSliderCoolest, kSliderWarmest);
  const double b = asShot;
  // 27000 - 2b equals (25000 - b) - (b - 2000), which brings the ends to exactly ±100. With b =
  // 5000 and c = 10000 the logarithms are ln 2.417 and ln 6.667, giving about 46.5; with c = b the
  // first is ln 1, giving 0.
  const double n = 100 * std::log(1 + (27000 - 2 * b) * (c - b) / ((kSliderWarmest - b) * (b - kSliderCoolest))) /
                   std::log((kSliderWarmest - b) / (b - kSliderCoolest));
  if (!std::isfinite(n)) return std::nullopt;
  // Rounding may carry a value at the ends slightly past 100, so the result is held in range once
  // more.
  return std::clamp(n, -100.0, 100.0);
}

// Linear on each side of the as-shot tint. An as-shot tint at or beyond ±100 (or no number) has no
// place; a requested tint beyond ±100 is held at the nearer end.
std::optional<double> normalizedTint(double tint, double asShot) {
  if (!(asShot > -100 && asShot < 100) || std::isnan(tint)) return std::nullopt;
  const double t = std::clamp(tint, -100.0, 100.0);
  const double a = asShot;
  // With an as-shot tint of 20, a request of -40 gives 60 * 100 / 120 - 100 = -50, and a request
  // of 60 gives 40 * 100 / 80 = 50. The range check above keeps both divisors above zero.
  return a > t ? (t + 100) * 100 / (a + 100) - 100 : (t - a) * 100 / (100 - a);
}

LuminarGradient gradientOf(const std::vector<std::string>& colors, std::optional<std::int64_t> index = std::nullopt) {
  return LuminarGradient{index, colors};
}

// Shared by the temperature forms, which differ in whether they add a normalized value and the
// nonlinear flag.
LuminarEffectParameter temperatureBase(double temperature) {
  auto p = plain(temperature);
  p.gradient = gradientOf(LuminarGradient::temperatureColors(), 2);
  p.valueFill = false;
  p.defaultForNonlinearRaw = kNonlinearDefault;
  return p;
}

}  // namespace

// A null cct gives no normalized value, yet the nonlinear flag is still set, because the work is
// passed to the overload below.
LuminarEffectParameter LuminarEffectParameter::temperatureParameter(double temperature, const CCT* cct) {
  const auto normalized = cct ? normalizedTemperature(temperature, cct->temperature()) : std::nullopt;
  KespCatalogKitModule::log(
      platform::LogLevel::debug,
      [&] {
        return ">>> NormalizedValue n = " + (normalized ? numberText(*normalized) : std::string("nil")) +
               " for temperature " + numberText(temperature) + " and " + (cct ? cct->description() : "nil");
      },
      platform::LogSite{"temperatureParameter(_:cct:)", __FILE__, __LINE__});
  return temperatureParameter(temperature, normalized);
}

LuminarEffectParameter LuminarEffectParameter::temperatureParameter(double temperature,
                                                                    std::optional<double> normalizedValue) {
  auto p = temperatureBase(temperature);
  p.normalizedValue = normalizedValue;
  p.nonlinearForRaw = true;
  return p;
}

// Leaves both the normalized value and the nonlinear flag unset, so neither key is written.
LuminarEffectParameter LuminarEffectParameter::temperatureParameter(double temperature) {
  return temperatureBase(temperature);
}

LuminarEffectParameter LuminarEffectParameter::asShotTemperatureParameter(const CCT* cct) {
  // The as-shot temperature lies at 0 on the slider by definition. The second argument must stay
  // 0.0: a literal 0 would convert to a null CCT pointer, choose the other overload and lose the
  // normalized value.
  auto p = temperatureParameter(0, 0.0);
  // Replaces the placeholder 0; without a CCT the field is emptied and "Value" is not written.
  p.value = cct ? std::optional<double>(cct->temperature()) : std::nullopt;
  return p;
}

LuminarEffectParameter LuminarEffectParameter::tintParameter(double tint, const CCT* cct) {
  auto p = plain(tint);
  p.gradient = gradientOf(LuminarGradient::tintColors());
  p.valueFill = false;
  p.normalizedValue = cct ? normalizedTint(tint, cct->tint()) : std::nullopt;
  // Set to false, not left unset, so the key is written for tint.
  p.nonlinearForRaw = false;
  return p;
}

LuminarEffectParameter LuminarEffectParameter::exposureParameter(double exposure) {
  constexpr double kStep = 0.05;
  // The value is stored in steps of 0.05 and the multiplier leads back to the exposure: 1.5 is
  // stored as 30, and 30 * 0.05 is 1.5.
  auto p = plain(exposure / kStep);
  p.gradient = gradientOf(LuminarGradient::neutralColors());
  p.valueFill = false;
  p.numberFormat = "0.00";
  p.numberMultiplier = kStep;
  return p;
}

LuminarEffectParameter LuminarEffectParameter::contrastParameter(double value) {
  auto p = plain(value);
  p.name = "Smart Contrast";
  return p;
}

LuminarEffectParameter LuminarEffectParameter::bwChannelParameter(BWChannelsAdjustmentSubLayer::Parameter parameter,
                                                                  double value) {
  using BW = BWChannelsAdjustmentSubLayer;
  const auto channel = BW::channelColor(parameter);
  // Apply has no channel, so it becomes a bare parameter of value 0 and the value argument is not
  // used.
  if (!channel) return plain(0);
  auto p = plain(value);
  p.gradient = BW::gradient(*channel);
  // Luminar shows the violet channel as magenta.
  p.name = *channel == BW::BWChannelColors::Violet ? std::string("Magenta") : std::string(BW::rawValue(*channel));
  p.valueFill = false;
  const bool saturation = BW::isSaturation(parameter);
  p.historyPrefix = std::string(BW::rawValue(saturation ? BW::Component::Saturation : BW::Component::Luminance));
  // Saturation sliders get an explicit range of 0 to 200; luminance sliders leave both limits
  // unset, so no range is written for them.
  if (saturation) {
    p.visibleMin = 0;
    p.visibleMax = 200;
  }
  return p;
}

LuminarEffectParameter LuminarEffectParameter::methodParameter() {
  auto p = plain(0);
  p.hidden = true;
  p.name = "Method";
  p.discreteValues = std::vector<std::string>{"Auto #1", "Auto #2", "Manual"};
  return p;
}

// Unlike the black-and-white sliders, which are named after their channel, these are named after
// the component, and the same text serves as history prefix.
LuminarEffectParameter LuminarEffectParameter::colorChannelParameter(
    ExtendedColorAdjustmentSubLayer::ColorChannelColors color,
    ExtendedColorAdjustmentSubLayer::ColorChannelComponent component, double value) {
  const auto& table = colorChannelGradients();
  const auto found = table.find({color, component});
  auto p = plain(value);
  // The table covers every declared pair, so the neutral colours serve only if a row is removed or
  // an enumerator is added without one.
  p.gradient = found != table.end() ? found->second : gradientOf(LuminarGradient::neutralColors());
  p.name = std::string(ExtendedColorAdjustmentSubLayer::rawValue(component));
  p.valueFill = false;
  p.historyPrefix = p.name;
  return p;
}

LuminarEffectParameter LuminarEffectParameter::resourceParameter(std::map<std::string, std::string> optionalData) {
  auto p = plain(0);
  // Type 6 is what makes the encoder write the map and the decoder read it back; under type 0 the
  // map would be dropped.
  p.optionalDataType = 6;
  p.optionalDataAsStringDictionary = std::move(optionalData);
  return p;
}

// Stores two names: the original file name as given, and a cached name formed from the prefix and
// the path. The sky forms below differ only in that prefix.
LuminarEffectParameter LuminarEffectParameter::resourceParameter(const std::string& originalFileName,
                                                                 const std::string& path, const std::string& prefix) {
  return resourceParameter(std::map<std::string, std::string>{
      {kLuminarTextureNameKey, originalFileName}, {kLuminarTextureCachedNameKey, luminarResourceName(prefix, path)}});
}

LuminarEffectParameter LuminarEffectParameter::skySFXResourceParameter(const std::string& originalFileName,
                                                                       const std::string& path) {
  return resourceParameter(originalFileName, path, kLuminarSkySFXPrefix);
}

LuminarEffectParameter LuminarEffectParameter::skyTextureResourceParameter(const std::string& originalFileName,
                                                                           const std::string& path) {
  return resourceParameter(originalFileName, path, kLuminarSkyTexturePrefix);
}

}  // namespace tremoline::kit
