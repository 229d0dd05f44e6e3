#pragma once

// What of a version's edits Apple Photos has no tool for, from the neutral adjustment model: the
// Photos writer leaves these out, and the run's report names them for each version.

#include <string>
#include <vector>

#include "kit/adjustments/image_adjustment_stack.h"

namespace tremoline::kit {

/// Below this kelvin the Photos writer takes a temperature for a shift from Photos' neutral 5000 K
/// and writes it 5000 K higher.
inline constexpr double photosLowestKelvin = 2500;

/// The edits no Photos tool holds, in the report's words ("clarity 30", "colour grading"): empty
/// when every edit comes across.
std::vector<std::string> photosDevelopLosses(const ImageAdjustmentStack& stack);

}  // namespace tremoline::kit
