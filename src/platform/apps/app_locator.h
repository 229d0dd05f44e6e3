#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/plist/plist_value.h"

namespace tremoline::platform {

/// Where the photo applications and their preferences are. The applications are macOS programs and
/// are never installed here; their preference files can be supplied as exported property lists
/// ("<bundle identifier>.plist", XML or binary) in the folder named by $TREMOLINE_MAC_PREFERENCES.
/// Nothing is ever run to read them.
class AppLocator {
 public:
  /// The locator of the process, reading $TREMOLINE_MAC_PREFERENCES at each call.
  static const AppLocator& shared();
  /// A locator whose preferences folder is given (tests); empty: none.
  explicit AppLocator(std::optional<std::filesystem::path> preferencesFolder);

  /// The installed application bundle for the identifier: none on Linux.
  std::optional<std::filesystem::path> applicationPath(std::string_view bundleIdentifier) const;
  /// Whether an application with the identifier runs: never on Linux.
  bool isRunning(std::string_view bundleIdentifier) const;
  /// The folder of exported preference files, when one is configured.
  std::optional<std::filesystem::path> preferencesFolder() const;
  /// The preference file of the identifier, when it exists. Identifiers that could leave the folder
  /// ("/", "..") have none.
  std::optional<std::filesystem::path> preferencesFile(std::string_view bundleIdentifier) const;
  /// The preferences as a dictionary value; absent when there is no file. Throws PlistError naming
  /// the file when it cannot be read or is not a dictionary.
  std::optional<PlistValue> readPreferences(std::string_view bundleIdentifier) const;

 private:
  bool useEnvironment_ = false;
  std::optional<std::filesystem::path> folder_;
};

}  // namespace tremoline::platform
