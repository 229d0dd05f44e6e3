#pragma once

#include <QString>
#include <initializer_list>
#include <string_view>

#include "platform/resources/string_table.h"

namespace tremoline::ui {

/// The text of `key` in the string tables (the key itself when it is missing).
QString conversionText(std::string_view key);
/// The same, its placeholders ("%@", "%d" ...) filled with `arguments`.
QString conversionText(std::string_view key, std::initializer_list<platform::FormatArg> arguments);

}  // namespace tremoline::ui
