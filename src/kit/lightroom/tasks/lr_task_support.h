#pragma once

#include <string>
#include <string_view>

namespace tremoline::kit {

/// The current time as Lightroom Classic stores it: seconds since 2001-01-01 00:00:00 UTC.
double lightroomNow();
/// Lower-cased text as the catalog's lc_ columns hold it (Unicode-aware, locale-independent).
std::string lightroomLowercased(std::string_view text);

}  // namespace tremoline::kit
