#pragma once

#include <optional>
#include <string>

#include "app/destination_table.h"
#include "platform/settings/settings.h"

namespace tremoline::app {

/// The application's own settings, typed, over the settings file.
class AppSettings {
 public:
  explicit AppSettings(platform::Settings& settings) : settings_(settings) {}

  static const platform::SettingKey<std::string>& defaultDestinationKey();
  static const platform::SettingKey<std::string>& lastOutputFolderKey();
  static const platform::SettingKey<bool>& deepScanByDefaultKey();
  static const platform::SettingKey<std::string>& lastOpenedCatalogDirectoryKey();
  /// Whether the readers of the screen leave the images' own metadata unread (quicker); off unless set.
  static const platform::SettingKey<bool>& skipReadingIOPropertiesKey();

  /// The destination to preselect: the stored one when this build writes it, else the first built one.
  const Destination* defaultDestination(const DestinationTable& table) const;
  void setDefaultDestination(const std::string& name);
  std::optional<std::string> lastOutputFolder() const;
  void setLastOutputFolder(const std::string& folder);
  /// The folder that held the catalog last opened by hand; the open dialog starts there.
  std::optional<std::string> lastOpenedCatalogDirectory() const;
  void setLastOpenedCatalogDirectory(const std::string& folder);
  bool skipReadingIOProperties() const { return settings_.get(skipReadingIOPropertiesKey()); }

 private:
  platform::Settings& settings_;
};

}  // namespace tremoline::app
