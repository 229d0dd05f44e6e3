#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "kit/model/semantic_version.h"
#include "kit/support/kit_error.h"

namespace tremoline::kit {

/// Installing the Lightroom Classic plug-in failed.
class PlugInInstallError : public KitError {
 public:
  enum class Case {
    /// The template plug-in is missing from the program's resources.
    pluginNotPresent,
    /// The installation failed.
    installFailed,
  };
  PlugInInstallError(Case which, std::string detail);
  Case which() const { return case_; }
  std::string localizedDescription() const override;

 private:
  Case case_;
};

/// Where the plug-in comes from and goes to: the user's real home folder, whether Lightroom
/// Classic is installed, and the template plug-in (none: the program's resources).
struct LightroomPlugInEnvironment {
  std::filesystem::path homeFolder;
  std::function<bool()> isLightroomInstalled;
  std::optional<std::filesystem::path> templatePlugin;

  /// The real home folder, the application lookup of "com.adobe.LightroomClassicCC7", the resources.
  static LightroomPlugInEnvironment current();
};

/// Installs the template plug-in "dravon-opener.lrplugin" into Lightroom's modules folder when the
/// installed one is missing or older.
class LightroomPluginInstaller {
 public:
  static constexpr const char* lightroomClassicBundleIdentifier = "com.adobe.LightroomClassicCC7";

  /// The template in the resources; throws pluginNotPresent (and logs) when it is missing.
  static std::filesystem::path getTemplatePluginUrl(const LightroomPlugInEnvironment& environment);
  /// "<home>/Library/Application Support/Adobe/Lightroom/Modules/dravon-opener.lrplugin".
  static std::filesystem::path installedPluginURL(const LightroomPlugInEnvironment& environment);
  /// The information file of a plug-in folder: "Info.Lua", else the SDK's own spelling "Info.lua".
  static std::filesystem::path infoFile(const std::filesystem::path& pluginFolder);
  /// The version display="d.d.d" of an information file; none without one or when it is not three
  /// numbers joined by dots. Throws std::system_error when the file cannot be read.
  static std::optional<SemanticVersion> pluginVersion(const std::filesystem::path& atPath);
  /// Whether the template must be installed; false when Lightroom Classic is not installed.
  static bool pluginNeedsInstall(const LightroomPlugInEnvironment& environment);
  /// Installs when needed; throws installFailed (and logs) for any failure.
  static void installPluginIfNeeded(const LightroomPlugInEnvironment& environment);
};

}  // namespace tremoline::kit
