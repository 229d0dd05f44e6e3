#include "ui/kit/localized.h"

namespace tremoline::ui {

QString uiText(std::string_view key) { return QString::fromStdString(platform::localized(key)); }

QString uiFormat(std::string_view key, std::initializer_list<platform::FormatArg> arguments) {
  return QString::fromStdString(platform::formatText(platform::localized(key), std::vector(arguments)));
}

QString uiPlural(std::string_view key, std::int64_t count, std::initializer_list<platform::FormatArg> more) {
  return QString::fromStdString(platform::localizedPlural(key, count, more));
}

QString applicationFullName() {
  // The display name of the desktop entry; there is no bundle to read it from.
  return QStringLiteral("Tremoline");
}

}  // namespace tremoline::ui
