#pragma once

#include <string_view>

namespace tremoline::kit {

/// Whether a version name is the placeholder a reader gives a version that has none: "Untitled", or
/// the kit's localised text for it. A writer that takes a version's name for a title leaves it out.
bool isUntitledVersionName(std::string_view name);

}  // namespace tremoline::kit
