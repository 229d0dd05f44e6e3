#include "kit/lightroom/lightroom_catalog_automator.h"

#include <filesystem>

#include "kit/lightroom/bridge/lightroom_plugin_installer.h"

namespace tremoline::kit {

std::shared_ptr<LightroomCatalogAutomator> LightroomCatalogAutomator::make(
    const std::string& path, std::function<bool()> isLightroomInstalled,
    std::shared_ptr<const LightroomPlugInHelper> helper) {
  std::error_code ignored;
  if (path.empty() || !std::filesystem::exists(path, ignored)) return nullptr;
  if (!isLightroomInstalled) isLightroomInstalled = LightroomPlugInEnvironment::current().isLightroomInstalled;
  if (!helper) helper = std::make_shared<LightroomPlugInHelper>();
  return std::shared_ptr<LightroomCatalogAutomator>(
      new LightroomCatalogAutomator(path, std::move(isLightroomInstalled), std::move(helper)));
}

LightroomCatalogAutomator::LightroomCatalogAutomator(std::string path, std::function<bool()> isLightroomInstalled,
                                                     std::shared_ptr<const LightroomPlugInHelper> helper)
    : _path(std::move(path)), isLightroomInstalled_(std::move(isLightroomInstalled)), helper_(std::move(helper)) {}

std::optional<std::string> LightroomCatalogAutomator::send(
    const std::function<void(const LightroomPlugInHelper&)>& command) const {
  // Nothing is written for an application that is not there to read it.
  if (!isLightroomInstalled_()) return std::string("Adobe Lightroom Classic is not installed on this computer");
  try {
    command(*helper_);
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
  const auto failure = send([&](const LightroomPlugInHelper& helper) { helper.importFiles(paths); });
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
  const auto failure = send([&](const LightroomPlugInHelper& helper) { helper.addDeleteFiles(versionsUUID); });
  if (failure) throw CatalogAutomatorError::deleteInCatalogError(*failure);
  return _path;
}

}  // namespace tremoline::kit
