/*
 * Hands import and delete requests for a Lightroom catalog to the plug-in bridge. Both public
 * operations go through one helper, which checks that Lightroom is installed, runs the bridge
 * command and turns a plug-in error into text. Import reports that text through its completion
 * callback, while deletion throws it. On success both give back the catalog path unchanged.
 */
#include "kit/lightroom/lightroom_catalog_automator.h"

#include <filesystem>

#include "kit/lightroom/bridge/lightroom_plugin_installer.h"

namespace tremoline::kit {

std::shared_ptr<LightroomCatalogAutomator> LightroomCatalogAutomator::make(
    const std::string& path, std::function<bool()> isLightroomInstalled,
    std::shared_ptr<const LightroomPlugInBridge> bridge) {
  std::error_code ignored;
  // The error_code overload keeps a failed lookup from throwing, so an unreadable path yields null
  // just as a missing one does.
  if (path.empty() || !std::filesystem::exists(path, ignored)) return nullptr;
  // An empty function or null bridge selects the real one; send() calls both without checking them
  // again.
  if (!isLightroomInstalled) isLightroomInstalled = LightroomPlugInEnvironment::current().isLightroomInstalled;
  if (!bridge) bridge = std::make_shared<LightroomPlugInBridge>();
  return std::shared_ptr<LightroomCatalogAutomator>(
      new LightroomCatalogAutomator(path, std::move(isLightroomInstalled), std::move(bridge)));
}

LightroomCatalogAutomator::LightroomCatalogAutomator(std::string path, std::function<bool()> isLightroomInstalled,
                                                     std::shared_ptr<const LightroomPlugInBridge> bridge)
    : _path(std::move(path)), isLightroomInstalled_(std::move(isLightroomInstalled)), bridge_(std::move(bridge)) {}

// Returns the failure message, or nullopt on success. Only LightroomPlugInError becomes a message;
// any other exception reaches the caller.
std::optional<std::string> LightroomCatalogAutomator::send(
    const std::function<void(const LightroomPlugInBridge&)>& command) const {
  // Nothing is written for an application that is not there to read it.
  if (!isLightroomInstalled_()) return std::string("Adobe Lightroom Classic is not installed on this computer");
  try {
    command(*bridge_);
  } catch (const LightroomPlugInError& error) {
    return error.localizedDescription();
  }
  return std::nullopt;
}

void LightroomCatalogAutomator::ingestNewMasterFiles(const std::vector<MasterToIngest>& mastersToIngest,
                                                     const std::function<void(AutomatorResult)>& completion) {
  std::vector<std::string> paths;
  paths.reserve(mastersToIngest.size());
  for (const auto& master : mastersToIngest) paths.push_back(master.path);
  const auto failure = send([&](const LightroomPlugInBridge& bridge) { bridge.importFiles(paths); });
  // The import has already been sent here, so an empty completion loses only the outcome.
  // Otherwise it runs before this method returns.
  if (!completion) return;
  if (failure) {
    completion(CatalogAutomatorError::ingestionError(*failure));
  } else {
    completion(_path);
  }
}

std::string LightroomCatalogAutomator::applyDeletion(const std::shared_ptr<CatalogHelper>&,
                                                     const std::vector<std::string>&,
                                                     const std::vector<std::string>& versionsUUID, bool,
                                                     const AutomatorProgress&) {
  // Only the version identifiers reach the bridge; the unnamed parameters, progress included, are
  // ignored.
  const auto failure = send([&](const LightroomPlugInBridge& bridge) { bridge.addDeleteFiles(versionsUUID); });
  if (failure) throw CatalogAutomatorError::deleteInCatalogError(*failure);
  return _path;
}

}  // namespace tremoline::kit
