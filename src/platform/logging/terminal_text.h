#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tremoline::platform {

/// The length in bytes of the control character a terminal would obey at `text[at]`, or 0: a C0
/// control but the line break and the tab, DEL, or a C1 control written in UTF-8 (U+0080–U+009F, which
/// terminals may take as ESC sequences).
std::size_t terminalControlAt(std::string_view text, std::size_t at);

/// `text` with each such control shown as "?", for names from a catalog on a terminal.
std::string shownOnTerminal(std::string_view text);

}  // namespace tremoline::platform
