#pragma once

// Internal helpers of the conversion engine and the reader base: the kit logger, the string
// table lookups of this area, and placeholder filling by our own formatter (never printf).

#include <string>
#include <string_view>
#include <vector>

#include "platform/logging/logger.h"
#include "platform/resources/string_table.h"

namespace tremoline::kit::engine_detail {

/// The kit's logger.
platform::Logger& logger();

/// The localized text of a key; the fallback (or the key itself when the fallback is empty) when the table has none.
std::string localized(std::string_view key, std::string_view fallback = {});

/// Fills "%@"/"%d" placeholders in order with the arguments.
inline std::string fillFormat(std::string_view format, const std::vector<platform::FormatArg>& arguments) {
  return platform::formatText(format, arguments);
}

}  // namespace tremoline::kit::engine_detail
