#pragma once

#include <QString>
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "platform/resources/string_table.h"

namespace tremoline::ui {

/// The text of a string-table key, as the window shows it; a missing key shows as the key.
QString uiText(std::string_view key);
/// The key's text with its placeholders filled ("%@", "%1$@" ...).
QString uiFormat(std::string_view key, std::initializer_list<platform::FormatArg> arguments);
/// The form of the key's text for `count`, the count filling its first placeholder.
QString uiPlural(std::string_view key, std::int64_t count, std::initializer_list<platform::FormatArg> more = {});

/// The application's full name ("Tremoline"), as titles and the welcome text name it.
QString applicationFullName();

}  // namespace tremoline::ui
