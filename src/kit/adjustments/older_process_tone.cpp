/*
 * Answers whether older tone is present by comparing the looked-up sliders with their resting
 * values, stopping at the first one moved; an absent slider counts as unmoved.
 */
#include "kit/adjustments/older_process_tone.h"

namespace tremoline::kit {

bool holdsOlderProcessTone(std::optional<double> processVersion, const DevelopValueLookup& value,
                           std::optional<bool> isRaw, bool curved) {
  if (!processVersion || *processVersion <= 0 || *processVersion >= 6) return false;
  const auto moved = [&](std::string_view name, double imageRest = 0, double rawRest = 0) {
    const auto held = value(name);
    if (!held) return false;
    // With the kind unknown, Contrast 25 and Contrast 0 both count as resting, while 10 counts as
    // moved.
    if (!isRaw) return *held != imageRest && *held != rawRest;
    return *held != (*isRaw ? rawRest : imageRest);
  };
  return moved("Exposure") || moved("FillLight") || moved("HighlightRecovery") || moved("Clarity") ||
         moved("Brightness", 0, 50) || moved("Contrast", 0, 25) || moved("Shadows", 0, 5) || curved;
}

}  // namespace tremoline::kit
