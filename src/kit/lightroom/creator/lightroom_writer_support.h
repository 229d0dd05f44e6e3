#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/resources/string_table.h"

namespace tremoline::kit {

/// A new random (version 4) UUID as its 36-character upper-case text, the form Lightroom Classic
/// stores in its id_global columns.
std::string lightroomNewUUIDText();

/// The text of a key in the kit's string table; the fallback, else the key, when it has none.
std::string lightroomText(std::string_view key, std::string_view fallback = {});
/// The text of a key with its "%@" placeholders filled in order (never printf).
std::string lightroomText(std::string_view key, const std::vector<platform::FormatArg>& arguments);

}  // namespace tremoline::kit
