#include "kit/lightroom/lightroom_catalog_automator.h"

#include <filesystem>
#include <mutex>

#include "platform/apps/app_locator.h"

namespace tremoline::kit {

namespace {

std::mutex runnerMutex;

LightroomPlugInHelper::Runner& runnerSlot() {
  static LightroomPlugInHelper::Runner runner;
  return runner;
}

// No Lightroom Classic runs here to watch the bridge's files, so nothing is written for it.
void platformRunner(const std::string&) {
  if (!platform::AppLocator::shared().applicationPath(LightroomPlugInHelper::kBundleIdentifier)) {
    throw CatalogAutomatorError::ingestionError("Adobe Lightroom Classic is not installed on this computer");
  }
  throw CatalogAutomatorError::notImplemented();
}

void run(const std::string& command) {
  LightroomPlugInHelper::Runner runner;
  {
    std::lock_guard lock(runnerMutex);
    runner = runnerSlot();
  }
  if (runner) {
    runner(command);
  } else {
    platformRunner(command);
  }
}

}  // namespace

std::string LightroomPlugInHelper::importFilesCommand(const std::vector<std::string>& paths) {
  std::string text;
  for (const auto& path : paths) text += "IMPORTFILES:" + path + "\n";
  if (paths.empty()) text = "\n";
  return text;
}

std::string LightroomPlugInHelper::addDeleteFilesCommand(const std::vector<std::string>& identifiers) {
  std::string text;
  for (const auto& identifier : identifiers) text += "ADDDELFILES:" + identifier + "\n";
  if (identifiers.empty()) text = "\n";
  return text + "PROCESSDELT:\n";
}

void LightroomPlugInHelper::setRunner(Runner runner) {
  std::lock_guard lock(runnerMutex);
  runnerSlot() = std::move(runner);
}

void LightroomPlugInHelper::importFiles(const std::vector<std::string>& paths) { run(importFilesCommand(paths)); }

void LightroomPlugInHelper::addDeleteFiles(const std::vector<std::string>& identifiers) {
  run(addDeleteFilesCommand(identifiers));
}

std::shared_ptr<LightroomCatalogAutomator> LightroomCatalogAutomator::make(const std::string& path) {
  std::error_code error;
  if (path.empty() || !std::filesystem::exists(path, error)) return nullptr;
  return std::shared_ptr<LightroomCatalogAutomator>(new LightroomCatalogAutomator(path));
}

void LightroomCatalogAutomator::ingestNewMasterFiles(const std::vector<MasterToIngest>& mastersToIngest,
                                                     const std::function<void(AutomatorResult)>& completion) {
  std::vector<std::string> paths;
  paths.reserve(mastersToIngest.size());
  for (const auto& master : mastersToIngest) paths.push_back(master.path);
  try {
    LightroomPlugInHelper::importFiles(paths);
  } catch (const CatalogAutomatorError& error) {
    if (completion) completion(CatalogAutomatorError::ingestionError(error.localizedDescription()));
    return;
  } catch (const std::exception& error) {
    if (completion) completion(CatalogAutomatorError::ingestionError(error.what()));
    return;
  }
  if (completion) completion(_path);
}

std::string LightroomCatalogAutomator::applyDeletion(const std::shared_ptr<CatalogHelper>&,
                                                     const std::vector<std::string>&,
                                                     const std::vector<std::string>& versionsUUID, bool,
                                                     const AutomatorProgress&) {
  try {
    LightroomPlugInHelper::addDeleteFiles(versionsUUID);
  } catch (const CatalogAutomatorError& error) {
    throw CatalogAutomatorError::deleteInCatalogError(error.localizedDescription());
  }
  return _path;
}

}  // namespace tremoline::kit
