#pragma once

#include <optional>
#include <string_view>

#include "kit/model/semantic_version.h"

namespace tremoline::kit {

/// Reads an application's version text ("16.1.2", "2021", "1.2.3-beta.1", "1.2.3.4").
///
/// Blanks and line breaks before each token are skipped. The leading integer is the major number
/// (none: absent). After "." and an integer comes the minor number, then after another "." the
/// patch number (0 when missing), an optional "." and "-", and a run of URL-path characters as the
/// pre-release. Finally an optional "-" and a non-empty run replace the pre-release. Minor and
/// patch are always filled (0 when absent), the build part never.
std::optional<SemanticVersion> parseVersion(std::string_view text);

}  // namespace tremoline::kit
