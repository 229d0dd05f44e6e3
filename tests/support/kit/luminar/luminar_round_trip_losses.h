#pragma once

// What any Luminar catalog written by us does not keep of the Luminar catalog it came from.

#include <vector>

#include "support/kit/listing/same_content.h"

namespace tremoline::kit::testing {

/// Each loss with its reason: the written catalog's own identity, volumes, import sessions,
/// collections and state identifiers, and the camera fields Luminar reads from the file.
std::vector<AllowedLoss> luminarIntoLuminarLosses();

}  // namespace tremoline::kit::testing
