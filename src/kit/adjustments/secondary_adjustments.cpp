/*
 * Decides whether a levels edit changes anything, builds the texts that describe the secondary
 * adjustments, and converts vignette kinds to and from their names. For levels the work fans out
 * by channel: hasValues asks differsFromIdentity, which asks moved about each point, while
 * description goes through the channel's text to pointText. The two vignette conversions search
 * one shared table in opposite directions. Nothing is kept between calls, so they can come in any
 * order.
 */
#include "kit/adjustments/secondary_adjustments.h"

#include <array>

#include "kit/adjustments/number_text.h"

namespace tremoline::kit {

using adjustments_detail::fixed;
using adjustments_detail::onOff;

namespace {

bool moved(const LevelsDevelopmentAdjustment::Point& point, double identity) {
  // `!=` so that a NaN counts as moved.
  return point.src != identity || point.dest != identity;
}

std::string pointText(const LevelsDevelopmentAdjustment::Point& point) {
  return fixed(point.src, 3) + " -> " + fixed(point.dest, 3);
}

}  // namespace

// The constants repeat the defaults of Channel's points and must change with them, or an untouched
// channel would report an edit. The exact comparison holds because 0.25, 0.5 and 0.75 have exact
// binary forms.
bool LevelsDevelopmentAdjustment::Channel::differsFromIdentity() const {
  return moved(low, 0) || moved(shadow, 0.25) || moved(mid, 0.5) || moved(highlight, 0.75) || moved(high, 1);
}

std::string LevelsDevelopmentAdjustment::Channel::description() const {
  return "0%: " + pointText(low) + " - 25%: " + pointText(shadow) + " - 50%: " + pointText(mid) +
         " - 75%: " + pointText(highlight) + " - 100%: " + pointText(high);
}

bool LevelsDevelopmentAdjustment::hasValues() const {
  return redChannel.differsFromIdentity() || greenChannel.differsFromIdentity() || blueChannel.differsFromIdentity() ||
         luminanceChannel.differsFromIdentity();
}

std::string LevelsDevelopmentAdjustment::description() const {
  return "LevelsAdjustments[" + onOff(isEnabled) + "]\n  🟥: " + redChannel.description() +
         "\n  🟩: " + greenChannel.description() + "\n  🟦: " + blueChannel.description() +
         "\n  🌈: " + luminanceChannel.description();
}

std::string LocalDevelopmentAdjustment::description() const { return "LocalAdjustments[" + onOff(isEnabled) + "]"; }

std::string RedEyeDevelopmentAdjustment::description() const {
  return "Red-Eyes[" + onOff(isEnabled) + "] spots=" + std::to_string(spotCount);
}

std::string GradientBasedCorrections::description() const {
  return "GradientAdjustments[" + onOff(isEnabled) + "] gradients=" + std::to_string(gradientCount);
}

std::string CircularGradientBasedCorrections::description() const {
  return "CircularGradientAdjustments[" + onOff(isEnabled) + "] gradients=" + std::to_string(gradientCount);
}

std::string PaintBasedCorrections::description() const {
  return "PaintDevelopmentAdjustment[" + onOff(isEnabled) + "] areas=" + std::to_string(areaCount);
}

namespace {
// A new kind needs a row here and a larger array size; without the row its name could not be read
// back.
constexpr std::array<std::pair<VignettingType, std::string_view>, 9> kVignettingTypes = {{
    {VignettingType::Exposure, "Exposure"},
    {VignettingType::Gamma, "Gamma"},
    {VignettingType::HighlightPriority, "HighlightPriority"},
    {VignettingType::ColorPriority, "ColorPriority"},
    {VignettingType::PaintOverlay, "PaintOverlay"},
    {VignettingType::Circular, "Circular"},
    {VignettingType::CircularOnCrop, "CircularOnCrop"},
    {VignettingType::EllipticOnCrop, "EllipticOnCrop"},
    {VignettingType::AppDefault, "AppDefault"},
}};
}  // namespace

std::string_view rawValue(VignettingType type) {
  for (const auto& [value, text] : kVignettingTypes) {
    if (value == type) return text;
  }
  // Reached by a value without a row, such as an integer cast into the enum.
  return "AppDefault";
}

std::optional<VignettingType> vignettingTypeFromRawValue(std::string_view raw) {
  for (const auto& [value, text] : kVignettingTypes) {
    if (text == raw) return value;
  }
  // An unknown name, even "exposure" in lower case, gives no value instead of AppDefault, so the
  // caller can tell it from a real "AppDefault".
  return std::nullopt;
}

}  // namespace tremoline::kit
