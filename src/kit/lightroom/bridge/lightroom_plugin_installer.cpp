/*
 * Copies the bundled Lightroom Classic plug-in folder into the user's Lightroom modules folder
 * when no up-to-date copy is there. An environment value supplies the home folder, the check for
 * the application and, if set, the template, and it is passed from step to step. The decision
 * compares the version in the template's information file with the one in the installed folder.
 * Installing resolves the template first, then decides, then removes the old folder and copies;
 * its failures leave as a single error case.
 */
#include "kit/lightroom/bridge/lightroom_plugin_installer.h"

#include <fstream>
#include <regex>
#include <sstream>
#include <system_error>

#include "core/util/file_system_helpers.h"
#include "kit/lightroom/creator/lightroom_writer_support.h"
#include "kit/support/kesp_catalog_kit_module.h"
#include "platform/apps/app_locator.h"

namespace tremoline::kit {
namespace fs = std::filesystem;

PlugInInstallError::PlugInInstallError(Case which, std::string detail) : KitError(std::move(detail)), case_(which) {}

// Gives the text of the case alone; the detail handed to KitError is not part of it.
std::string PlugInInstallError::localizedDescription() const {
  return case_ == Case::pluginNotPresent ? lightroomText("PlugInInstallError.pluginNotPresent")
                                         : lightroomText("PlugInInstallError.installFailed");
}

LightroomPlugInEnvironment LightroomPlugInEnvironment::current() {
  LightroomPlugInEnvironment environment;
  environment.homeFolder = core::realHomeDirectory();
  // Stored as a function, so the lookup runs when pluginNeedsInstall asks, not when the
  // environment is made.
  environment.isLightroomInstalled = [] {
    return platform::AppLocator::shared()
        .applicationPath(LightroomPluginInstaller::lightroomClassicBundleIdentifier)
        .has_value();
  };
  return environment;
}

fs::path LightroomPluginInstaller::getTemplatePluginUrl(const LightroomPlugInEnvironment& environment) {
  std::optional<fs::path> found = environment.templatePlugin;
  if (!found) {
    try {
      found = KespCatalogKitModule::resource("dravon-opener", "lrplugin", "lightroom");
    } catch (const std::exception&) {
      // A lookup that throws ends like one that finds nothing: the check below logs it and throws
      // pluginNotPresent.
      found.reset();
    }
  }
  std::error_code ignored;
  if (!found || !fs::is_directory(*found, ignored)) {
    KespCatalogKitModule::log(platform::LogLevel::error, [] {
      return std::string("Missing the plugin  file 'dravon-opener.lrplugin' for Adobe Lightroom");
    });
    throw PlugInInstallError(PlugInInstallError::Case::pluginNotPresent,
                             "the plug-in dravon-opener.lrplugin is missing from the resources");
  }
  return *found;
}

fs::path LightroomPluginInstaller::installedPluginURL(const LightroomPlugInEnvironment& environment) {
  return environment.homeFolder / "Library/Application Support/Adobe/Lightroom/Modules/dravon-opener.lrplugin";
}

// The returned path need not exist: the second spelling is handed back untested, so callers check
// it or let the read fail.
fs::path LightroomPluginInstaller::infoFile(const fs::path& pluginFolder) {
  std::error_code ignored;
  const fs::path spelled = pluginFolder / "Info.Lua";
  if (fs::exists(spelled, ignored)) return spelled;
  return pluginFolder / "Info.lua";
}

std::optional<SemanticVersion> LightroomPluginInstaller::pluginVersion(const fs::path& atPath) {
  std::ifstream stream(atPath, std::ios::binary);
  if (!stream) throw std::system_error(errno, std::generic_category(), "cannot read " + atPath.string());
  std::ostringstream content;
  content << stream.rdbuf();
  const std::string text = content.str();
  // The dots stand for any character, as in the pattern the installed plug-ins were matched with.
  static const std::regex pattern("display=\"([0-9].[0-9].[0-9])\"");
  std::smatch match;
  // Uses the first match in the file. Each part is a single digit, so display="1.10.0" does not
  // match and gives no version.
  if (!std::regex_search(text, match, pattern)) return std::nullopt;
  const std::string version = match[1].str();
  // Rejects what the loose dots let through, such as "1x2.3". In "1.4.2" the digits stand at
  // positions 0, 2 and 4, and subtracting '0' turns them into 1, 4 and 2.
  if (version[1] != '.' || version[3] != '.') return std::nullopt;
  return SemanticVersion(version[0] - '0', version[2] - '0', version[4] - '0');
}

bool LightroomPluginInstaller::pluginNeedsInstall(const LightroomPlugInEnvironment& environment) {
  // An empty function counts as not installed. Returning before the template is resolved keeps a
  // missing template from throwing here.
  if (!environment.isLightroomInstalled || !environment.isLightroomInstalled()) return false;
  const fs::path installed = installedPluginURL(environment);
  const fs::path bundled = getTemplatePluginUrl(environment);
  std::error_code ignored;
  if (!fs::exists(infoFile(installed), ignored)) return true;
  std::optional<SemanticVersion> templateVersion;
  std::optional<SemanticVersion> installedVersion;
  try {
    templateVersion = pluginVersion(infoFile(bundled));
    installedVersion = pluginVersion(infoFile(installed));
  } catch (const std::exception&) {
    // An information file that cannot be read counts as outdated, so the folder is replaced.
    return true;
  }
  if (!templateVersion || !installedVersion) return true;
  // With 1.3.0 bundled, an installed 1.2.0 is replaced, while 1.3.0 or 1.4.0 is left alone.
  return *installedVersion < *templateVersion;
}

void LightroomPluginInstaller::installPluginIfNeeded(const LightroomPlugInEnvironment& environment) {
  // Throws out of the handler that calls it, so a failed installation never returns normally.
  const auto failed = [](const std::string& description) {
    KespCatalogKitModule::log(platform::LogLevel::error,
                              [&] { return "Unable to setup Lightroom plugin " + description; });
    throw PlugInInstallError(PlugInInstallError::Case::installFailed,
                             "the Lightroom Classic plug-in could not be installed: " + description);
  };
  try {
    const fs::path bundled = getTemplatePluginUrl(environment);
    if (!pluginNeedsInstall(environment)) return;
    const fs::path installed = installedPluginURL(environment);
    std::error_code ignored;
    // A link standing at the place is removed itself, never what it points at.
    if (fs::exists(fs::symlink_status(installed))) fs::remove_all(installed);
    // The error is not tested: a parent folder that could not be made shows up as an exception
    // from the copy below.
    fs::create_directories(installed.parent_path(), ignored);
    fs::copy(bundled, installed, fs::copy_options::recursive);
  } catch (const KitError& error) {
    // A pluginNotPresent from the template lookup also lands here and leaves as installFailed,
    // with its localized text in the detail.
    failed(error.localizedDescription());
  } catch (const std::exception& error) {
    failed(error.what());
  }
}

}  // namespace tremoline::kit
