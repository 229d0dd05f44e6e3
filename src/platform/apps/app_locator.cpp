/*
 * Finds preference files by bundle identifier and reads them as property lists. Reading goes
 * through the file lookup, which asks for the folder anew: the constructor's folder, or the
 * environment's for the shared locator. Questions about installed or running applications get a
 * fixed negative answer.
 */
#include "platform/apps/app_locator.h"

#include <cstdlib>

#include "platform/plist/plist.h"

namespace tremoline::platform {

const AppLocator& AppLocator::shared() {
  // Built once, on first use; C++ makes this initialisation safe between threads.
  static const AppLocator locator = [] {
    AppLocator l(std::nullopt);
    l.useEnvironment_ = true;
    return l;
  }();
  return locator;
}

AppLocator::AppLocator(std::optional<std::filesystem::path> preferencesFolder)
    : folder_(std::move(preferencesFolder)) {}

std::optional<std::filesystem::path> AppLocator::applicationPath(std::string_view) const { return std::nullopt; }

bool AppLocator::isRunning(std::string_view) const { return false; }

std::optional<std::filesystem::path> AppLocator::preferencesFolder() const {
  if (!useEnvironment_) return folder_;
  const char* value = std::getenv("TREMOLINE_MAC_PREFERENCES");
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::filesystem::path(value);
}

std::optional<std::filesystem::path> AppLocator::preferencesFile(std::string_view bundleIdentifier) const {
  auto folder = preferencesFolder();
  // The identifier must stay a single path component: "com.example.app" becomes
  // "com.example.app.plist" in the folder, while "a/b" would name a file elsewhere.
  if (!folder || bundleIdentifier.empty() || bundleIdentifier == "." || bundleIdentifier == ".." ||
      bundleIdentifier.find('/') != std::string_view::npos || bundleIdentifier.find('\0') != std::string_view::npos) {
    return std::nullopt;
  }
  auto file = *folder / (std::string(bundleIdentifier) + ".plist");
  std::error_code ec;
  // With the error code, a failed lookup counts as no file instead of throwing.
  if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
  return file;
}

std::optional<PlistValue> AppLocator::readPreferences(std::string_view bundleIdentifier) const {
  auto file = preferencesFile(bundleIdentifier);
  if (!file) return std::nullopt;
  auto value = Plist::read(*file);
  if (!value.isDict()) throw PlistError("The preferences " + file->string() + " are not a dictionary");
  return value;
}

}  // namespace tremoline::platform
