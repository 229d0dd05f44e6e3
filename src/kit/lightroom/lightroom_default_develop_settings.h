#pragma once

#include <string>
#include <string_view>

#include "kit/lightroom/lr_library_version.h"

namespace tremoline::kit {

/// Lightroom's settings text of an unedited image for a target catalog version.
const std::string& defaultDevelopSettings(LRLibraryVersion version);
/// Lightroom's classic raw defaults ("before" settings); empty for v12 and v10, which get none.
const std::string& rawDefaultDevelopSettings(LRLibraryVersion version);
/// The value of the "Version" entry the writer emits for a target.
std::string_view developSettingsVersion(LRLibraryVersion version);
/// The process version of new develop settings.
inline constexpr std::string_view defaultProcessVersion = "11.0";

}  // namespace tremoline::kit
