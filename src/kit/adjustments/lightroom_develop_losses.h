#pragma once

// What of a version's edits the Lightroom writer has no setting for, from the neutral adjustment
// model: the run's report names it for each version.

#include <string>
#include <vector>

#include "kit/adjustments/image_adjustment_stack.h"

namespace tremoline::kit {

/// The edits no Lightroom setting the writer writes holds, in the report's words ("definition 30",
/// "local adjustments"): empty when every edit comes across. `colorGrading` false for the
/// generations before colour grading, which keep split toning only.
std::vector<std::string> lightroomDevelopLosses(const ImageAdjustmentStack& stack, bool colorGrading);

}  // namespace tremoline::kit
