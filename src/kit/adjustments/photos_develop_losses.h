#pragma once

// What of a version's edits Apple Photos has no tool for, from the neutral adjustment model: the
// Photos writer leaves these out, and the run's report names them for each version.

#include <string>
#include <vector>

#include "kit/adjustments/image_adjustment_stack.h"

namespace tremoline::kit {

/// The edits no Photos tool holds, in the report's words ("clarity 30", "colour grading"): empty
/// when every edit comes across.
std::vector<std::string> photosDevelopLosses(const ImageAdjustmentStack& stack);

}  // namespace tremoline::kit
