#pragma once

// Lightroom's 2003 and 2010 processes keep their tone in sliders of their own, which mean other
// things than the 2012 ones of the neutral model; the catalog's settings and a sidecar's crs:
// values hold the same sliders, so both ask this one rule.

#include <functional>
#include <optional>
#include <string_view>

namespace tremoline::kit {

/// A numeric develop setting by its Camera Raw name ("Exposure", "Brightness"); absent when unset.
using DevelopValueLookup = std::function<std::optional<double>(std::string_view)>;

/// Whether a photo on a process before 6 (`processVersion`) holds tone its destination is not
/// given. The sliders rest at the file kind's default (raw files start brighter and with more
/// contrast); `isRaw` absent when the kind is unknown, and then either default is at rest.
/// `curved` says its point curve is other than a linear or the default medium-contrast one.
bool holdsOlderProcessTone(std::optional<double> processVersion, const DevelopValueLookup& value,
                           std::optional<bool> isRaw, bool curved);

}  // namespace tremoline::kit
